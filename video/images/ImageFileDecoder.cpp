#include "video/images/ImageFileDecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "frame/RunError.h"
#include "video/fits/FitsPicture.h"
#include "video/images/PngDecoder.h"

namespace tessavo {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

/// Reads the whole file at `path` into `bytes`; returns the system's reason
/// on failure, with its errno in `code` (0 when the file just ended early),
/// empty on success.
std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int& code)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    code = errno;
    if (!file)
        return std::generic_category().message(code);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    code = error.value();
    if (error)
        return error.message();
    bytes.resize(static_cast<size_t>(size));
    code = 0;
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        code = std::ferror(file.get()) ? errno : 0;
        return code != 0 ? std::generic_category().message(code) : "the file ended early";
    }
    return {};
}

bool IsPng(const uint8_t* data, size_t size)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool IsJpeg(const uint8_t* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;  // SOI, then a marker
}

}  // namespace

std::optional<int64_t> ImageFileDecoder::decode(uint32_t index, const std::string& path, PackedDib& frame)
{
    int code = 0;
    if (std::string reason = ReadWholeFile(path, file_, code); !reason.empty())
        throw RunError::Input(ErrorKind::ReadFrame, path, index, reason, code);
    return decode(index, path, file_.data(), file_.size(), frame);
}

std::optional<int64_t> ImageFileDecoder::decode(uint32_t index, const std::string& name, const uint8_t* data,
                                                size_t size, PackedDib& frame)
{
    try {
        if (IsPng(data, size))
            DecodePng(data, size, frame);
        else if (IsJpeg(data, size))
            jpeg_.decode(data, size, frame);
        else if (LooksLikeFits(data, size))
            return DecodeFits(data, size, frame).time;
        else
            throw RunError(ErrorKind::ReadFrame, "it is neither a PNG nor a JPEG nor a FITS file");
        return std::nullopt;
    } catch (const RunError& e) {
        // The decoders know the picture, not the frame: name it here, and
        // keep what went wrong (no memory, a picture too large, bad bytes).
        ErrorFacts facts = e.facts();
        if (facts.kind == ErrorKind::ReadFrame)
            facts.kind = ErrorKind::DecodeFrame;
        facts.file = name;
        facts.frame = index;
        throw RunError(facts);
    }
}

}  // namespace tessavo
