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

/// One output AVI file with one video stream. Deleting it completes the file,
/// so that every frame written so far stays readable.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;

    /// Writes one frame (a PackedDib of the size of the first one) at `rate`
    /// frames per second. The first frame asks for the codec, creates the file
    /// and fixes the size. Returns true when the frame was written. A failure
    /// makes the writer Failed for good; a frame of another size is refused
    /// and leaves it healthy. Keeps no reference to the frame.
    virtual bool AddFrame(const PackedDib& frame, int32_t rate, int32_t bitCount) = 0;

    /// Writes a whole frame as read, as AddFrame would write a block holding
    /// the same rows: the full-frame mode's kept frames, handed over without
    /// being cut first. The view stays valid until the call returns. A writer
    /// that can write the view's bytes as they lie (uncompressed output of
    /// the same row layout) does so, and where they are a view of a mapped
    /// input may have them copied from that file; the default copies the
    /// view into a block of its own and calls AddFrame. Returns false also
    /// when the view's bytes could not be had: the input shrank under them
    /// (the writer stays OK and has written nothing of the frame; the
    /// source's lastFrameLost tells).
    virtual bool AddWholeFrame(const DibView& frame, int32_t rate);

    /// When the frame the next AddFrame writes was taken (see
    /// FrameSource::frameTime); writers of formats that keep it store it.
    virtual void NextFrameTime(std::optional<int64_t> /*time*/) {}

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

/// Copies `view` into `into` (reused when it has the view's size and
/// layout): rows bottom-up, row padding zero, the grey colour table for 8-bit
/// samples. Returns false when no memory could be had (`into` then empty).
bool CopyIntoBlock(const DibView& view, PackedDib& into);

}  // namespace tessavo
