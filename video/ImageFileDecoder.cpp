/*
 * Decodes one image file per call into a frame. The file is read whole into the member buffer
 * file_, which keeps its capacity from call to call. Its first bytes, not its name, choose the PNG
 * or the JPEG decoder, and every failure is rethrown as a RunError naming the frame's index and
 * path.
 */
#include "video/ImageFileDecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "run/RunError.h"
#include "video/PngDecoder.h"

namespace tessavo {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

/// Reads the whole file at `path` into `bytes`; returns the system's reason
/// on failure, empty on success.
std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::generic_category().message(errno);
    std::error_code error;
    // The size comes from the file system, not from the open handle, so a file that shrinks in
    // between shows up as a short read: "the file ended early".
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return error.message();
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips fread and succeeds with an empty buffer. That buffer then matches
    // neither signature and is reported as neither PNG nor JPEG.
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::ferror(file.get()) ? std::generic_category().message(errno)
                                       : "the file ended early";
    return {};
}

bool IsPng(const std::vector<uint8_t>& b)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}

bool IsJpeg(const std::vector<uint8_t>& b)
{
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;  // SOI, then a marker
}

}  // namespace

void ImageFileDecoder::decode(uint32_t index, const std::string& path, PackedDib& frame)
{
    const std::string where = "frame " + std::to_string(index) + " ('" + path + "')";
    if (std::string reason = ReadWholeFile(path, file_); !reason.empty())
        throw RunError("reading " + where + " failed: " + reason);
    try {
        if (IsPng(file_))
            DecodePng(file_.data(), file_.size(), frame);
        else if (IsJpeg(file_))
            jpeg_.decode(file_.data(), file_.size(), frame);
        else
            throw RunError("it is neither a PNG nor a JPEG file");
    } catch (const RunError& e) {
        // The decoder's reason is kept after the frame's name, as in "decoding frame 3 ('a.gif')
        // failed: it is neither a PNG nor a JPEG file".
        throw RunError("decoding " + where + " failed: " + e.what());
    }
}

}  // namespace tessavo
