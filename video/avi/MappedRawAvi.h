#pragma once
/// @file The frames of an uncompressed AVI (24-bit, 32-bit or 8-bit
/// palettised, bottom-up or top-down), served from a read-only mapping of the
/// file instead of being read through FFmpeg.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/PackedDib.h"
#include "video/mapped/FrameReadAhead.h"
#include "video/mapped/MappedCapture.h"

namespace tessavo {

/// Maps an AVI file whose one video stream holds uncompressed (BI_RGB)
/// frames (a MappedCapture: opened, mapped and watched) and finds its frames
/// through the file's own index: the OpenDML indexes (indx, ix##) when
/// present, idx1 otherwise. Every frame reaches the analysis as the 24-bit
/// BGR picture FFmpeg's reading and conversion give, byte for byte:
///  - 24-bit frames are views into the mapping, nothing copied; bottom-up
///    (positive height, the classic layout) or top-down (negative height,
///    a view with DibView::topDown);
///  - 8-bit frames (a grey or a coloured palette, from the stream format,
///    or grey samples named by a FourCC: Y800, GREY, Y8) are looked up in
///    the palette into a buffer reused from frame to frame;
///  - 32-bit frames lose their fourth byte into that buffer.
/// The buffer keeps the file's row order, so that both directions cost the
/// same.
class MappedRawAvi {
public:
    /// The mapped file, or nullopt when it cannot be opened or mapped
    /// (MappedCapture), or is not one this reader serves exactly as FFmpeg
    /// reads it (another layout, several streams, no index, an empty marker
    /// chunk, an index entry of another size than a frame or outside the
    /// file, one that does not point at a frame chunk of the data list of
    /// that size, entries out of the file's order or overlapping, a frame
    /// chunk the index leaves out, a palette FFmpeg would read otherwise or
    /// one that changes within the stream): the caller then reads it through
    /// FFmpeg, which reports what is damaged. Of several formats (strf) in
    /// the stream the first counts, as for FFmpeg.
    static std::unique_ptr<MappedRawAvi> Open(const std::string& path, int32_t width, int32_t height);
    ~MappedRawAvi();

    MappedRawAvi(const MappedRawAvi&) = delete;
    MappedRawAvi& operator=(const MappedRawAvi&) = delete;

    /// Frames the index lists: every position of the source.
    uint32_t indexedFrames() const { return static_cast<uint32_t>(offsets_.size()); }

    /// Frame `index` as 24-bit BGR: a view into the mapping, valid while this
    /// object lives, or into the conversion buffer, valid until the next
    /// call (see the class). Returns nullopt when the file no longer holds the whole
    /// frame: it has shrunk since it was mapped (a capture being rewritten,
    /// a drive pulled out). The size is checked before each frame is handed
    /// out; a file that shrinks after the check is caught by MappingGuard,
    /// and lastFrameLost() then tells.
    std::optional<DibView> frame(uint32_t index);

    /// Frame `index` as frame() would serve it, without serving it (no
    /// pages let go, no size remembered): a view into the mapping, only for
    /// frames stored as 24-bit BGR and only while the file holds the whole
    /// frame; nullopt otherwise.
    std::optional<DibView> inPlace(uint32_t index) const;

    /// Has the hinted rows of the frames read ahead (FrameSource::willRead);
    /// ignored for frames converted whole (all but 24-bit BGR).
    void willRead(const ReadHint& hint);

    /// True when the frame served last may hold zeros in the place of the
    /// file's bytes: a read of the mapping met a page the file no longer
    /// holds, or the file now ends before the frame does (the bytes past the
    /// end in the file's last page read as zeros without a fault). No later
    /// frame is served then.
    bool lastFrameLost() const;

private:
    /// How a frame is stored in the file.
    enum class Stored : uint8_t {
        Bgr24,    ///< viewed in place
        Bgr32,    ///< B, G, R and an unused byte: converted
        Palette,  ///< 8-bit indices into palette_: converted
        Grey,     ///< Palette of the 256 greys in order: B = G = R = the sample
    };

    /// Where the header walk found the indexes' bodies (0: not found).
    struct IndexPlaces {
        uint64_t idx1At = 0, idx1Size = 0, indxAt = 0, indxSize = 0;
    };

    explicit MappedRawAvi(const std::string& path) : capture_(path) {}
    /// Walks the header up to the data (movi), reading the stream's format
    /// and noting where the data and the indexes lie; false when the file
    /// is not one stream of a layout this reader serves.
    bool readHeader(uint64_t riffEnd, IndexPlaces& found);
    bool readFormat(const uint8_t* strf, uint64_t size);
    bool chunksMatchIndex() const;
    DibView convert(const uint8_t* stored);
    bool readIndex();
    bool readIdx1(uint64_t at, uint64_t size);
    bool readOpenDml(uint64_t indxAt, uint64_t indxSize);
    bool addFrame(uint64_t offset, uint64_t size);
    /// The 8 bytes of the chunk header at `at`, read from the file, not the
    /// mapping: the index is checked against a header at every frame's
    /// start, and reading them through the mapping would map the pages
    /// around each, and a whole capture would be resident before its first
    /// frame. False past the end or when the read fails.
    bool peek(uint64_t at, uint8_t (&chunk)[8]) const;

    MappedCapture capture_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t stride_ = 0;  ///< bytes of a stored row: padded to 4 bytes (FourCC grey: as the frames say)
    Stored stored_ = Stored::Bgr24;
    bool topDown_ = false;     ///< rows stored top row first (negative height)
    uint32_t palette_[256]{};  ///< Palette: B | G << 8 | R << 16 of each index
    bool greyFourCc_ = false;  ///< Palette: grey samples named Y800, GREY or Y8
    size_t convertedStride_ = 0;
    std::vector<uint8_t> converted_;           ///< all but Bgr24: the frame served last
    uint64_t moviStart_ = 0;                   ///< the first data list's "movi" tag
    std::vector<uint64_t> offsets_;            ///< where each frame's rows begin, in increasing order
    std::optional<FrameReadAhead> readAhead_;  ///< made at the first hint
};

}  // namespace tessavo
