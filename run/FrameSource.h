#pragma once
/// @file What a run needs from its frame source. The AVI reader and the
/// image-folder reader implement it; tests fake it.

#include <cstdint>
#include <optional>
#include <string>

#include "frame/PackedDib.h"

namespace tessavo {

/// What a capture says of itself beside its frames: a raw capture's header
/// texts and date (SER: 100 ns ticks since 1 January of the year 1).
struct CaptureFacts {
    std::string observer;
    std::string instrument;
    std::string telescope;
    std::optional<int64_t> localTime;  ///< start of the capture, local time
    std::optional<int64_t> utcTime;    ///< the same in UTC
};

/// An indexed sequence of frames, asked for in order 0, 1, 2 … and never back.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    /// The capture's own texts and date; empty for pictures that carry none.
    virtual CaptureFacts captureFacts() const { return {}; }

    /// When frame `index` was taken (UTC, in CaptureFacts' ticks), for
    /// captures that date each frame; nullopt otherwise.
    virtual std::optional<int64_t> frameTime(uint32_t /*index*/) const { return std::nullopt; }

    /// Frames the source promises: the AVI header's length, or the number of
    /// listed folder entries.
    virtual uint32_t frameCount() const = 0;

    /// Frame `index`, addressed bottom-up: 24-bit BGR unless its layout says
    /// otherwise (a raw capture's own samples). The view belongs to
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
