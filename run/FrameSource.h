#pragma once
/// @file What a run needs from its frame source. The AVI reader and the
/// image-folder reader implement it; tests fake it.

#include <cstdint>
#include <optional>

#include "frame/PackedDib.h"

namespace tessavo {

/// An indexed sequence of frames, asked for in order 0, 1, 2 … and never back.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    /// Frames the source promises: the AVI header's length, or the number of
    /// listed folder entries.
    virtual uint32_t frameCount() const = 0;

    /// Frame `index` as a 24-bit, bottom-up BGR picture. The view belongs to
    /// the source and stays valid until the next call or the source's end.
    /// Returns nullopt when the source has run out of frames before
    /// frameCount() (a capture truncated after its header was written).
    /// Throws RunError naming the file, the frame and the reason when a frame
    /// cannot be read or decoded.
    virtual std::optional<DibView> readFrame(uint32_t index) = 0;
};

/// The first video stream of an AVI file. The frame size is known once the
/// file is open, before any frame is decoded.
class AviSource : public FrameSource {
public:
    virtual int32_t frameWidth() const = 0;
    virtual int32_t frameHeight() const = 0;
    /// Opens the decoder of the stream; called once, before the first readFrame.
    /// Throws RunError when the stream's codec cannot be opened.
    virtual void OpenAviFrameDecoder() = 0;
};

}  // namespace tessavo
