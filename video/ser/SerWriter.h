#pragma once
/// @file Writing crops as a SER file, in the camera's own sample format.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/FrameSource.h"
#include "run/FrameWriter.h"
#include "video/mapped/KernelCopy.h"

namespace tessavo {

/// Writes crops as one SER file in their own sample format: mono as MONO, a
/// mosaic as its pattern's BAYER_ ID, colour as BGR; 16-bit samples
/// little-endian with the flag 0, as capture programs write them, and the
/// crops' significant bits as the pixel depth. The header counts the frames
/// written after each one, so a run that ends early leaves a file that reads
/// as exactly those frames; Complete appends the trailer of frame times when
/// every frame came with one.
///
/// A whole frame read in place from a SER capture is the file's frame as it
/// lies (AddWholeFrame): its bytes go from the capture's file to this one in
/// the kernel (KernelCopier), or are written as they lie where it refuses.
class SerWriter : public FrameWriter {
public:
    /// `kernelCopy`: how the kernel copies whole frames (KernelCopier).
    SerWriter(std::string path, CaptureFacts capture, KernelCopy kernelCopy = {});
    ~SerWriter() override;
    SerWriter(const SerWriter&) = delete;
    SerWriter& operator=(const SerWriter&) = delete;

    /// The first frame creates the file and fixes the size and sample
    /// format; a frame of another size or format is refused and leaves the
    /// writer healthy. `time` goes into the trailer (see Complete).
    bool AddFrame(const PackedDib& frame, std::optional<int64_t> time) override;
    /// A frame of the file's size and sample layout, top row first, rows
    /// unpadded, once the file is open.
    bool TakesWholeFrame(const DibView& frame) const override;
    /// Refuses (false, healthy) a frame TakesWholeFrame does not take. When
    /// the view's input file no longer holds its bytes, cuts the file back to
    /// its last whole frame and returns false, staying OK.
    bool AddWholeFrame(const DibView& frame, std::optional<int64_t> time) override;
    const std::optional<WriterFailure>& failure() const override { return failure_; }
    bool Complete() override;
    uint32_t framesWritten() const override { return framesWritten_; }
    const std::string& path() const override { return path_; }

private:
    bool setUp(const PackedDib& frame);
    /// Records the writer's first failure at the current frame, with the
    /// system call and the system's error number; returns false.
    bool fail(WriterStep step, const char* call, int error);
    bool writeAll(const uint8_t* data, size_t size);
    bool writeCount();
    /// What follows a frame's bytes: the count, the frame's time.
    bool frameWritten(size_t size, std::optional<int64_t> time);
    /// The file back to its last whole frame after a frame's write broke off.
    void cutBack();

    std::string path_;
    CaptureFacts capture_;
    KernelCopier copier_;
    std::optional<WriterFailure> failure_;
    int fd_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    PixelLayout layout_;
    uint32_t framesWritten_ = 0;
    uint64_t completeBytes_ = 0;
    std::vector<int64_t> times_;
    bool allTimed_ = true;
    std::vector<uint8_t> rows_;
};

}  // namespace tessavo
