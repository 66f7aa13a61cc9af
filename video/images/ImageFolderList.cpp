/*
 * Lists the picture files of one folder and puts them in the order a person expects. Names are
 * lower-cased and split into runs of digits, compared by value, and runs of other characters,
 * compared by the user's collation. SortFrameNames builds these keys once per name and sorts an
 * index array with them, falling back to byte order. ListImageFolder filters entries by extension
 * and file kind before sorting, and Widen and UserLocale supply the wide text and the locale the
 * facets come from.
 */
#include "video/images/ImageFolderList.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "frame/RunError.h"

namespace tessavo {

namespace {

/// Decodes UTF-8; a byte that starts no complete sequence stands for itself.
std::wstring Widen(const std::string& s)
{
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3, 11110xxx gives 4, and anything else gives 0, which is never valid. Example: C3
        // A9 gives length 2 and c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1Fu : length == 3 ? b & 0x0Fu : b & 0x07u;
        bool valid = length > 0 && i + length <= s.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            valid = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3Fu);
        }
        // A truncated sequence or a bad continuation byte keeps the lead byte as one character, so
        // any input widens and no byte is dropped.
        if (!valid) {
            c = b;
            length = 1;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return out;
}

}  // namespace

std::locale UserLocale()
{
    try {
        // The empty name asks for the environment's locale, which throws when that locale is not
        // available. The classic locale then still gives a working collation.
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

namespace {

/// A run of a name: digits, by value, or other characters, by collation.
struct NamePart {
    bool number = false;
    std::wstring key;  ///< number: the digits without leading zeros; text: the collation key
};

std::vector<NamePart> SplitName(const std::string& name, const std::ctype<wchar_t>& ctype,
                                const std::collate<wchar_t>& collate)
{
    std::wstring wide = Widen(name);
    ctype.tolower(wide.data(), wide.data() + wide.size());
    const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    std::vector<NamePart> parts;
    for (size_t i = 0; i < wide.size();) {
        size_t end = i;
        const bool number = isDigit(wide[i]);
        while (end < wide.size() && isDigit(wide[end]) == number)
            ++end;
        NamePart part;
        part.number = number;
        if (number) {
            size_t first = i;
            // Leading zeros are dropped but one digit always stays: "007" gives "7" and "000"
            // gives "0".
            while (first + 1 < end && wide[first] == L'0')
                ++first;
            part.key = wide.substr(first, end - first);
        } else {
            // Transformed keys compare with plain < in the order the collation gives the original
            // text.
            part.key = collate.transform(wide.data() + i, wide.data() + end);
        }
        parts.push_back(std::move(part));
        i = end;
    }
    return parts;
}

/// <0, 0, >0 as a sorts before, with, after b.
int CompareParts(const std::vector<NamePart>& a, const std::vector<NamePart>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const NamePart& x = a[i];
        const NamePart& y = b[i];
        if (x.number != y.number)
            return x.number ? -1 : 1;  // digits before letters, as collations put them
        // Without leading zeros, a longer run of digits is a larger number, so length decides
        // before the digits do. No run is converted, so none is too long to compare. Example:
        // "img9" sorts before "img10" because "9" is shorter than "10".
        if (x.number && x.key.size() != y.key.size())
            return x.key.size() < y.key.size() ? -1 : 1;
        if (x.key != y.key)
            return x.key < y.key ? -1 : 1;
    }
    // When one name's parts are a prefix of the other's, the shorter name comes first.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

void SortFrameNames(std::vector<std::string>& names, const std::locale& collation)
{
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(collation);
    const auto& collate = std::use_facet<std::collate<wchar_t>>(collation);
    // The parts of each name, made once, rather than at every comparison.
    std::vector<std::vector<NamePart>> keys;
    keys.reserve(names.size());
    for (const std::string& name : names)
        keys.push_back(SplitName(name, ctype, collate));
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (const int c = CompareParts(keys[a], keys[b]); c != 0)
            return c < 0;
        // Names equal by parts, such as "a01" and "a1" or names differing only in case, fall back
        // to byte order, so the order is strict and repeatable.
        return names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

bool IsImageName(const std::string& name)
{
    // Names starting with a dot and names without a dot are not pictures.
    if (name.empty() || name[0] == '.')
        return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* image : {"png", "jpg", "jpeg", "jpe", "jfif", "fit", "fits", "fts"})
        if (extension == image)
            return true;
    return false;
}

FolderListing ListImageFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    FolderListing listing;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        // A directory, or a link to one, is skipped without being counted. When its kind cannot be
        // read, it is treated as not a directory.
        if (it->is_directory(kindError))
            continue;
        // Only a regular file (or a link to one) is a picture: a named pipe
        // or a device with a picture's name would block the run when read.
        std::string name = it->path().filename().string();
        if (IsImageName(name) && it->is_regular_file(kindError))
            listing.names.push_back(std::move(name));
        else
            ++listing.otherFiles;
    }
    // An error opening the folder or moving to the next entry ends the loop above and is thrown
    // here, so no partial listing is returned.
    if (error)
        throw RunError::Input(ErrorKind::ListFolder, folder, std::nullopt, error.message(), error.value());
    SortFrameNames(listing.names, UserLocale());
    return listing;
}

}  // namespace tessavo
