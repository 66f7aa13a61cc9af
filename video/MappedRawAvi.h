#pragma once
/// @file The frames of an uncompressed bottom-up BGR24 AVI, served in place
/// from a read-only mapping of the file instead of being copied out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/PackedDib.h"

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
    /// a drive pulled out), and touching the missing pages would raise
    /// SIGBUS. The size is checked before each frame is handed out.
    std::optional<DibView> frame(uint32_t index) const;

private:
    MappedRawAvi() = default;
    bool readIndex();
    bool readIdx1(uint64_t at, uint64_t size, uint64_t moviStart);
    bool readOpenDml(uint64_t indxAt, uint64_t indxSize);
    bool addFrame(uint64_t offset, uint64_t size);

    int fd_ = -1;
    const uint8_t* bytes_ = nullptr;
    uint64_t size_ = 0;  ///< bytes mapped: the file's size when opened
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t stride_ = 0;
    std::vector<uint64_t> offsets_;  ///< where each frame's rows begin
};

}  // namespace tessavo
