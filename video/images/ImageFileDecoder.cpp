#include "video/images/ImageFileDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "frame/RunError.h"
#include "video/fits/FitsPicture.h"
#include "video/images/PngDecoder.h"

namespace tessavo {

namespace {

/// Reads the whole file at `path` into `bytes`; returns the system's reason
/// on failure, with its errno in `code` (0 when the file is not a regular
/// one or just ended early), empty on success. Only a regular file is read:
/// a named pipe or a device put in the folder would block the run for ever
/// or never end, so it is opened without waiting and refused by its kind.
/// The size is the open file's own, so a file swapped after the listing
/// cannot lie about it.
std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int& code)
{
    const auto systemReason = [&code] {
        code = errno;
        return std::generic_category().message(code);
    };
    code = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemReason();
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return systemReason();
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemReason();
        if (got == 0)
            return "the file ended early";
        done += static_cast<size_t>(got);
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
