#pragma once
/// @file The byte stream an AVI writer writes through: a file of its own,
/// into which the bytes of frames read in place from a mapped input are
/// copied by the kernel, from the input's file.

#include <cstdint>
#include <memory>
#include <string>

#include "video/ffmpeg/FfmpegHandles.h"
#include "video/mapped/KernelCopy.h"

namespace tessavo {

/// One output file behind an AVIOContext, as FFmpeg's own file output
/// writes it: the context's 32 KiB buffer goes to the file with write(),
/// seeks move the file position, errors reach the context as AVERROR(errno)
/// (the context's `error`, the muxer's results).
///
/// While pass-through is on (directFrames), a frame's avio_write reaches the
/// file unbuffered with the caller's pointer. When those bytes are a view of
/// a watched mapping of an input file (MappingGuard::Find), the kernel
/// copies them from that file (copy_file_range): they never pass through
/// this process. Where the kernel refuses (EXDEV, EINVAL, ENOSYS,
/// EOPNOTSUPP: another file system, an old kernel) or copies less than
/// asked, the rest is written from memory in buffer-sized pieces, as the
/// buffered path would; after a refusal this file no longer asks. Other
/// errors (a full disk, a file too large) are the write's errors.
///
/// A view whose file no longer holds its bytes (it shrank after the frame
/// was read) fails the write with inputLost() set; what the write put in the
/// file is then not a frame of the input, and the writer cuts it off.
class AviByteStream {
public:
    /// Creates (or empties) `path` for writing, mode 0666 less the umask;
    /// mapped bytes go to it through `copy`. nullptr with `error` (an
    /// AVERROR) when the file cannot be created or memory is short.
    static std::unique_ptr<AviByteStream> Create(const std::string& path, int& error, KernelCopy copy = {});
    /// Frees the context and closes the file, without flushing.
    ~AviByteStream();
    AviByteStream(const AviByteStream&) = delete;
    AviByteStream& operator=(const AviByteStream&) = delete;

    AVIOContext* context() const { return context_; }

    /// Flushes the context and closes the file. Returns the context's error
    /// or the close's (AVERROR), 0 when all went well.
    int close();

    /// Whether writes of the size of a frame pass the buffer by (the
    /// context's direct mode). Off by default: bytes from process memory are
    /// written faster in buffer-sized pieces from a buffer just filled.
    void directFrames(bool on);

    bool inputLost() const { return inputLost_; }
    /// Bytes the kernel copied from input files so far.
    uint64_t kernelCopied() const { return copier_.copied(); }

private:
    AviByteStream() = default;
    static int Write(void* opaque, uint8_t* bytes, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    int write(const uint8_t* bytes, size_t size);
    int writeFromMemory(const uint8_t* bytes, size_t size, bool mapped);

    int fd_ = -1;
    KernelCopier copier_;
    AVIOContext* context_ = nullptr;
    bool inputLost_ = false;
    std::unique_ptr<uint8_t[]> bounce_;  ///< mapped bytes pass here on their way to write()
};

}  // namespace tessavo
