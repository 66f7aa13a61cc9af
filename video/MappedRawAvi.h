#pragma once
/// @file The frames of an uncompressed bottom-up BGR24 AVI, served in place
/// from a read-only mapping of the file instead of being copied out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/PackedDib.h"
#include "video/MappingGuard.h"

namespace tessavo {

/// Maps an AVI file whose one video stream holds uncompressed 24-bit frames
/// stored bottom row first (the classic layout) and finds its frames through
/// the file's own index: the OpenDML indexes (indx, ix##) when present, idx1
/// otherwise. Frames are views into the mapping; nothing is copied.
class MappedRawAvi {
public:
    /// The mapped file, or nullopt when the file is not one this reader
    /// serves exactly as FFmpeg reads it (another layout, several streams, no
    /// index, an empty marker chunk, an index entry of another size than a
    /// frame or outside the file): the caller then reads it through FFmpeg.
    static std::unique_ptr<MappedRawAvi> Open(const std::string& path, int32_t width, int32_t height);
    ~MappedRawAvi();

    MappedRawAvi(const MappedRawAvi&) = delete;
    MappedRawAvi& operator=(const MappedRawAvi&) = delete;

    /// Frames the index lists: every position of the source.
    uint32_t indexedFrames() const { return static_cast<uint32_t>(offsets_.size()); }

    /// Frame `index` as a bottom-up view into the mapping, valid while this
    /// object lives. Returns nullopt when the file no longer holds the whole
    /// frame: it has shrunk since it was mapped (a capture being rewritten,
    /// a drive pulled out). The size is checked before each frame is handed
    /// out; a file that shrinks after the check is caught by MappingGuard,
    /// and lost() then tells.
    std::optional<DibView> frame(uint32_t index);

    /// True when the frame served last may hold zeros in the place of the
    /// file's bytes: a read of the mapping met a page the file no longer
    /// holds, or the file now ends before the frame does (the bytes past the
    /// end in the file's last page read as zeros without a fault). No later
    /// frame is served then.
    bool lastFrameLost() const;

    /// Tests only: runs in frame() between the size check and the return,
    /// so a test can shrink the file exactly there.
    std::function<void(uint32_t index)> afterSizeCheck;

private:
    MappedRawAvi() = default;
    bool readIndex();
    bool readIdx1(uint64_t at, uint64_t size, uint64_t moviStart);
    bool readOpenDml(uint64_t indxAt, uint64_t indxSize);
    bool addFrame(uint64_t offset, uint64_t size);
    bool holds(uint64_t end) const;

    int fd_ = -1;
    const uint8_t* bytes_ = nullptr;
    MappingGuard::Watch watch_;  ///< cleared before the mapping goes
    uint64_t size_ = 0;          ///< bytes mapped: the file's size when opened
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t stride_ = 0;
    std::vector<uint64_t> offsets_;  ///< where each frame's rows begin
    uint64_t lastEnd_ = 0;           ///< where the frame served last ends
};

}  // namespace tessavo
