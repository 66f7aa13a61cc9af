#pragma once
/// @file What a run needs from its frame source. The video readers (AVI and
/// FFmpeg's other containers, SER) and the image-folder reader implement it;
/// tests fake it.

#include <cstdint>
#include <optional>
#include <string>

#include "frame/PackedDib.h"
#include "frame/RunError.h"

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

/// The depth of samples measured because their header's claim was not
/// believed: a capture whose header says 16 bits, whose first frames use
/// fewer. The frames' layout then carries the measured depth, by which
/// 8-bit outputs scale the samples; the samples themselves are unchanged.
struct MeasuredDepth {
    uint8_t claimed = 16;  ///< the bits the header claims
    uint8_t measured = 0;  ///< the bits the largest sample of the frames measured needs (at least 9)
    uint32_t frames = 0;   ///< how many frames were measured, from the first
};

/// A capture whose header counts fewer frames than its file holds whole:
/// the source reads every frame the file holds.
struct HeaderUndercount {
    uint32_t counted = 0;  ///< the frames the header counts
    uint32_t held = 0;     ///< the whole frames the file holds, more than `counted`
};

/// What a position of a source held, as the last readFrame found it.
enum class FrameState {
    Whole,      ///< a picture, decoded without a fault
    Concealed,  ///< a picture the decoder patched where its data was damaged; kept
    Damaged,    ///< no picture: the position's data cannot be decoded
    Skipped,    ///< no picture: the empty marker a capture program leaves for a frame it dropped
    OtherSize,  ///< never from a source: the run drops a picture of another size than its first
    End,        ///< no picture: the source holds no more frames
};

struct FrameReport {
    FrameState state = FrameState::Whole;
    /// Damaged, Concealed: what failed, the file, the frame (its index in
    /// the source) and the library's reason.
    ErrorFacts facts;
};

/// The rows a run is about to read of the frames just ahead, so that a
/// source that reads a file can have them read ahead and leave the rest
/// unread. Rows are frame-buffer rows (counted from the bottom, as DibView's),
/// firstRow … endRow − 1; a range reaching past the frame is clipped to it,
/// and [0, INT32_MAX) is the whole frame.
struct ReadHint {
    uint32_t firstFrame = 0;  ///< source index of the first frame meant
    uint32_t frames = 0;      ///< how many frames from firstFrame on
    int32_t firstRow = 0;
    int32_t endRow = 0;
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

    /// Set when the source measured its samples' depth instead of trusting
    /// its header (MeasuredDepth); nullopt when the header was taken.
    virtual std::optional<MeasuredDepth> measuredDepth() const { return std::nullopt; }

    /// Set when the source found more frames in its file than the file's
    /// header counts, and reads them all (HeaderUndercount); nullopt otherwise.
    virtual std::optional<HeaderUndercount> headerUndercount() const { return std::nullopt; }

    /// Frames the source promises: the number of listed folder entries, a
    /// SER header's count (the whole frames its file holds, when more), or
    /// an AVI file's best estimate so far. A file may hold more than its
    /// header says: the count then grows as the frames are read, and the run
    /// goes on while index < frameCount().
    virtual uint32_t frameCount() const = 0;

    /// Frame `index`, addressed bottom-up: 24-bit BGR unless its layout says
    /// otherwise (a raw capture's own samples). The view belongs to
    /// the source and stays valid until the next call or the source's end.
    /// Returns nullopt when the position holds no picture: lastReport() says
    /// why (the end, a damaged frame, an empty marker). Throws RunError
    /// naming the file and the reason only when the source itself fails (a
    /// file that cannot be read further), which ends the run.
    virtual std::optional<DibView> readFrame(uint32_t index) = 0;

    /// What the last readFrame found. A source that reports nothing leaves
    /// the default: a whole picture, or the end when readFrame gave none.
    virtual FrameReport lastReport() const { return {}; }

    /// Frame `index` as it lies in the source now, before it is read, for
    /// work that can start on it early (a full-frame run sums it while it
    /// writes the frame before). Only sources that serve frames in place
    /// give it, and only a frame the file holds whole: it is the view
    /// readFrame(index) would give, unless the file changes first. It does
    /// not count as a read (lastReport, lastFrameLost and the order of reads
    /// stay as they were) and stays valid until the source ends. A file that
    /// shrinks while the view is read marks the source as lastFrameLost
    /// says, as a read would.
    virtual std::optional<DibView> frameInPlace(uint32_t /*index*/) const { return std::nullopt; }

    /// True when the frame read last may hold zeros in the place of bytes
    /// its file lost while the frame was read (a mapped capture that shrank):
    /// the frame must not be used, and the source has reached its end.
    /// Sources that copy their frames never lose one.
    virtual bool lastFrameLost() const { return false; }

    /// Advice, before the frames are read: the run will most likely read
    /// only `hint`'s rows of its frames. It may still read any other byte
    /// of them (a search that falls back to the whole frame), which the
    /// source serves as ever, only slower; so reads stay correct whatever a
    /// hint says, and a source may ignore it (the default). A run that
    /// gives none reads every byte of every frame, in order.
    virtual void willRead(const ReadHint& /*hint*/) {}
};

/// The frames of one video file: the first video stream of an AVI (or of
/// any container FFmpeg reads), or a SER capture. The frame size is known
/// once the file is open, before any frame is decoded.
class VideoSource : public FrameSource {
public:
    virtual int32_t frameWidth() const = 0;
    virtual int32_t frameHeight() const = 0;
    /// Opens the decoder of the stream; called once, before the first readFrame.
    /// Throws RunError when the stream's codec cannot be opened.
    virtual void OpenFrameDecoder() = 0;
};

}  // namespace tessavo
