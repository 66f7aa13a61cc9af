#pragma once
/// @file What a run needs from an output file: the AVI and SER writers
/// implement it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "frame/PackedDib.h"
#include "run/WriterFailure.h"

namespace tessavo {

/// An AVI stream header keeps a frame's width and height in 16 bits each.
constexpr int32_t kLargestAviSide = 65535;

/// Asked once per writer, at its first frame, before its file is touched:
/// which codec compresses `outputPath` (pictures of `bitCount` bits per pixel).
/// Returns the codec's name ("raw" for uncompressed), or nullopt when the user
/// cancels, which makes the writer fail.
using CodecChooser = std::function<std::optional<std::string>(const std::string& outputPath, int32_t bitCount)>;

/// One output file with one video stream. Its frame rate is fixed when it is
/// made (OutputOptions); each frame comes with the time it was taken.
/// Deleting it completes the file, so that every frame written so far stays
/// readable.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;

    /// Writes one frame (a PackedDib of the size of the first one), taken at
    /// `time` (FrameSource::frameTime: nullopt when the source does not date
    /// its frames); writers of formats that keep frame times store it. The
    /// first frame asks for the codec (for pictures of the frame's
    /// bitCount()), creates the file and fixes the size. Returns true when
    /// the frame was written. A failure makes the writer Failed for good; a
    /// frame of another size is refused and leaves it healthy. Keeps no
    /// reference to the frame.
    virtual bool AddFrame(const PackedDib& frame, std::optional<int64_t> time) = 0;

    /// True when AddWholeFrame would write `frame` as it lies, bytes for
    /// bytes what AddFrame writes for a cut-out of the whole frame, reading
    /// them only as it writes them: an uncompressed AVI or a SER file that is
    /// open, and a frame laid out as that file stores its frames (a bottom-up
    /// BGR24 frame in a block's rows with zero padding; a SER frame's
    /// samples, top row first, rows unpadded). Only then does a full-frame
    /// run hand a frame over uncut; every other frame is cut, and checked
    /// after the cut like any crop.
    virtual bool TakesWholeFrame(const DibView& /*frame*/) const { return false; }

    /// Writes a frame TakesWholeFrame accepted, taken at `time`, as AddFrame
    /// would write its cut-out, without copying it first; where the bytes are
    /// a mapped input's, they may go from that file to the output in the
    /// kernel. The view stays valid until the call returns. Returns false also when the
    /// view's bytes could not be had: the input shrank under them (the writer
    /// stays OK and has written nothing of the frame; the source's
    /// lastFrameLost tells).
    virtual bool AddWholeFrame(const DibView& /*frame*/, std::optional<int64_t> /*time*/) { return false; }

    /// Why the writer failed (a library call, or the codec choice
    /// cancelled); nullopt while it is healthy, whether or not it has
    /// written a frame. The first failure stays.
    virtual const std::optional<WriterFailure>& failure() const = 0;

    /// False once the writer has failed.
    bool IsOK() const { return !failure(); }

    /// The failure as a plain English line, for logs; empty while OK.
    std::string failureReason() const { return failure() ? EnglishLine(*failure()) : std::string(); }

    /// Completes the file: drains a codec that holds frames back, writes the
    /// index. Returns false when that fails; a writer that was OK then turns
    /// Failed with the reason, so that the frames lost are not reported as
    /// written. Deleting a writer completes it too, if this was not called.
    virtual bool Complete() = 0;

    virtual uint32_t framesWritten() const = 0;
    virtual const std::string& path() const = 0;
};

}  // namespace tessavo
