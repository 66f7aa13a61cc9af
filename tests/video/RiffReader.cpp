#include "RiffReader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessavo::test {

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("AVI ends inside a field");
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

std::string FourCC(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("AVI ends inside a FOURCC");
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

/// Walks the chunks in [begin, end), descending into LISTs.
void Walk(const std::vector<uint8_t>& b, size_t begin, size_t end, AviLayout& out, bool& inStrl)
{
    size_t at = begin;
    while (at + 8 <= end) {
        const std::string id = FourCC(b, at);
        const uint32_t size = U32(b, at + 4);
        const size_t data = at + 8;
        if (data + size > b.size())
            throw std::runtime_error("chunk " + id + " runs past the file");
        if (id == "LIST") {
            const std::string type = FourCC(b, data);
            bool inner = inStrl || type == "strl";
            Walk(b, data + 4, data + size, out, inner);
        } else if (id == "strh" && out.fccType.empty()) {
            out.fccType = FourCC(b, data);
            out.fccHandler = U32(b, data + 4);
            out.dwScale = U32(b, data + 20);
            out.dwRate = U32(b, data + 24);
            out.dwLength = U32(b, data + 32);
        } else if (id == "strf" && out.format.empty()) {
            out.format.assign(b.begin() + static_cast<ptrdiff_t>(data),
                              b.begin() + static_cast<ptrdiff_t>(data + size));
        } else if (id == "00db" || id == "00dc") {
            out.frames.emplace_back(b.begin() + static_cast<ptrdiff_t>(data),
                                    b.begin() + static_cast<ptrdiff_t>(data + size));
        } else if (id == "idx1") {
            for (size_t e = data; e + 16 <= data + size; e += 16)
                out.indexFlags.push_back(U32(b, e + 4));
        }
        at = data + size + (size & 1);
    }
}

}  // namespace

AviLayout ReadAviLayout(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < 12 || FourCC(b, 0) != "RIFF" || FourCC(b, 8) != "AVI ")
        throw std::runtime_error(path + " is not a RIFF AVI file");
    AviLayout layout;
    bool inStrl = false;
    Walk(b, 12, std::min<size_t>(b.size(), 8 + size_t{U32(b, 4)}), layout, inStrl);
    return layout;
}

}  // namespace tessavo::test
