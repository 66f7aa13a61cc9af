/*
 * Lists a folder's non-folder entries and sorts them into the user's locale order. ListImageFolder
 * collects the names and then calls SortFrameNames with UserLocale's locale. SortFrameNames turns
 * each UTF-8 name into a lower-cased wide string and builds its collation key once, so the sort
 * compares only these precomputed keys.
 */
#include "video/ImageFolderList.h"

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
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. Any other lead, such as a stray continuation byte, gets 0 and counts as
        // invalid.
        size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1Fu : length == 3 ? b & 0x0Fu : b & 0x07u;
        bool valid = length > 0 && i + length <= s.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            valid = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3Fu);
        }
        // A bad or cut-off sequence emits only its lead byte as a code point and advances by one,
        // so 0xC3 at the end of a name becomes U+00C3.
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
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

void SortFrameNames(std::vector<std::string>& names, const std::locale& collation)
{
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(collation);
    const auto& collate = std::use_facet<std::collate<wchar_t>>(collation);
    // One sort key per name, made once, rather than collating at every
    // comparison.
    std::vector<std::wstring> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        std::wstring wide = Widen(name);
        ctype.tolower(wide.data(), wide.data() + wide.size());
        keys.push_back(collate.transform(wide.data(), wide.data() + wide.size()));
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting indices keeps each key paired with its name. Equal keys fall back to byte order, so
    // names that collate alike still get a fixed order.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        return names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

std::vector<std::string> ListImageFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        // An entry whose kind cannot be read leaves is_directory false, so it is kept as a file.
        // Only errors from the iteration itself end the listing.
        if (it->is_directory(kindError))
            continue;
        names.push_back(it->path().filename().string());
    }
    if (error)
        throw RunError::Input(ErrorKind::ListFolder, folder, std::nullopt, error.message());
    SortFrameNames(names, UserLocale());
    return names;
}

}  // namespace tessavo
