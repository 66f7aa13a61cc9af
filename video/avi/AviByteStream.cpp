#include "video/avi/AviByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "video/mapped/MappingGuard.h"

namespace tessavo {
namespace {

/// The buffer FFmpeg's own file output gets (IO_BUFFER_SIZE): headers,
/// indexes and compressed frames reach the file in pieces of this size.
constexpr int kBufferSize = 32768;

}  // namespace

std::unique_ptr<AviByteStream> AviByteStream::Create(const std::string& path, int& error, KernelCopy copy)
{
    std::unique_ptr<AviByteStream> stream(new AviByteStream);
    stream->copier_ = KernelCopier(std::move(copy));
    stream->fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (stream->fd_ < 0) {
        error = AVERROR(errno);
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    stream->bounce_.reset(new (std::nothrow) uint8_t[kBufferSize]);
    if (buffer)
        stream->context_ = avio_alloc_context(buffer, kBufferSize, 1, stream.get(), nullptr, &AviByteStream::Write,
                                              &AviByteStream::Seek);
    if (!stream->context_ || !stream->bounce_) {
        if (!stream->context_)
            av_free(buffer);
        error = AVERROR(ENOMEM);
        return nullptr;
    }
    return stream;
}

AviByteStream::~AviByteStream()
{
    if (context_) {
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

int AviByteStream::close()
{
    int error = 0;
    if (context_) {
        avio_flush(context_);
        error = context_->error;
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    if (fd_ >= 0 && ::close(fd_) != 0 && error == 0)
        error = AVERROR(errno);
    fd_ = -1;
    return error;
}

void AviByteStream::directFrames(bool on)
{
    if (context_)
        context_->direct = on ? 1 : 0;
}

int AviByteStream::Write(void* opaque, uint8_t* bytes, int size)
{
    auto* self = static_cast<AviByteStream*>(opaque);
    const int ret = self->write(bytes, static_cast<size_t>(size));
    return ret < 0 ? ret : size;
}

int64_t AviByteStream::Seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<AviByteStream*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return fstat(self->fd_, &st) == 0 ? int64_t{st.st_size} : AVERROR(errno);
    }
    const off_t at = lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t{at};
}

int AviByteStream::write(const uint8_t* bytes, size_t size)
{
    // Only unbuffered writes can be views of an input: the buffer's pieces
    // are this process's own bytes.
    const std::optional<MappingGuard::FileBytes> file =
        context_ && context_->direct ? MappingGuard::Find(bytes, size) : std::nullopt;
    if (!file)
        return writeFromMemory(bytes, size, false);

    const MappedWrite written = copier_.Write(*file, bytes, size, fd_, [this](const uint8_t* rest, size_t n) {
        return AVUNERROR(writeFromMemory(rest, n, true));
    });
    if (written.outcome == MappedWrite::InputLost) {
        inputLost_ = true;
        return AVERROR(EIO);
    }
    return written.outcome == MappedWrite::Failed ? AVERROR(written.error) : 0;
}

int AviByteStream::writeFromMemory(const uint8_t* bytes, size_t size, bool mapped)
{
    // Mapped bytes go through a small buffer, as FFmpeg's buffered output
    // takes them: write() copying a whole frame from memory the cache no
    // longer holds is slower than a copy in this process and writes of a
    // buffer just filled.
    while (size > 0) {
        const uint8_t* from = bytes;
        size_t piece = size;
        if (mapped) {
            piece = std::min<size_t>(size, kBufferSize);
            std::memcpy(bounce_.get(), bytes, piece);
            from = bounce_.get();
        }
        size_t written = 0;
        while (written < piece) {
            const ssize_t n = ::write(fd_, from + written, piece - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return AVERROR(errno);
            if (n == 0)
                return AVERROR(EIO);
            written += static_cast<size_t>(n);
        }
        bytes += piece;
        size -= piece;
    }
    return 0;
}

}  // namespace tessavo
