#pragma once
/// @file The quality of a run's frames: measured one frame at a time as the
/// run goes (pass one), then compared with a reference made of the best of
/// them once all are known (pass two).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "frame/PackedDib.h"
#include "run/FrameSpool.h"
#include "run/QualityQueue.h"
#include "tracking/FrameSharpness.h"
#include "tracking/QualityPlane.h"
#include "tracking/QualityReference.h"
#include "tracking/QualityWorkspace.h"

namespace tessavo {

/// What pass one keeps of a frame the rules kept: a few numbers. Its plane
/// and the plane's D for pass two go to spools, so memory does not grow with
/// the frames.
struct MeasuredFrame {
    uint32_t frameIndex = 0;
    std::optional<int64_t> time;  ///< FrameSource::frameTime, for a write after the choice
    FrameSharpness sharpness;
};

/// The quality of every measured frame, in the order they were measured.
struct FrameScores {
    std::vector<double> quality;
    /// True on the scale of TwoPassQuality; false on the one-pass scale
    /// (fewer than kMinFramesForReference frames, or no usable reference).
    bool againstReference = false;
};

class QualityRecorder {
public:
    /// Where each frame's plane and its D are kept for pass two: two spools
    /// made by `makeSpool` at the first Measure.
    using SpoolMaker = std::function<std::unique_ptr<FrameSpool>()>;
    /// `framesAtMost`: how many frames the run may measure at most (0:
    /// not known). Knowing it, pass one keeps the plane only of a frame
    /// that may yet be among the best ReferenceFrameCount(framesAtMost),
    /// about a third of a run's frames rather than all.
    /// `beside`: pass one runs on a thread of its own beside the run's (on
    /// a machine of more than one core), so that Measure returns once it
    /// has copied the crop; otherwise Measure measures the frame itself.
    explicit QualityRecorder(SpoolMaker makeSpool, uint32_t framesAtMost = 0, bool beside = false);
    ~QualityRecorder();
    QualityRecorder(const QualityRecorder&) = delete;
    QualityRecorder& operator=(const QualityRecorder&) = delete;

    /// Pass one on `crop`: a frame's crop window cut in the frame's own
    /// sample format (colour, mono or mosaic on its grid, at native depth),
    /// every crop of a run of one size. Throws RunError when the spool
    /// cannot be made or cannot keep the plane: beside the run, when an
    /// earlier frame's plane could not be kept, which that frame, those
    /// after it and this one are then not measured.
    void Measure(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop);

    /// The frames measured, in the order they were handed to Measure: waits
    /// for those still in measure beside the run (or until it failed).
    const std::vector<MeasuredFrame>& frames() const;

    /// Pass two: the reference from the best frames by
    /// FrameSharpness::referenceRank (ReferenceFrameCount of them, the best
    /// first), each frame's peak correlation with it, times the cloud factor
    /// from the run's median brightness. Runs of fewer than
    /// kMinFramesForReference frames, or without a usable reference, get
    /// OnePassQuality instead. A frame that showed no object scores 0.
    /// Waits for pass one to end first. Frames are compared on as many threads as the machine has cores (at
    /// most 8), each frame's score the same whatever the number. Throws
    /// RunError when the spool cannot give a plane back.
    FrameScores Score();

private:
    /// Pass one on this thread.
    void MeasureHere(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop);
    /// Whether a frame of this rank may be among the best that make the
    /// reference; notes its rank when it may.
    bool MayServeTheReference(const FrameSharpness& sharpness);
    /// The plane of frame `ordinal` into plane_; false when it was not kept.
    bool ReadPlane(uint64_t ordinal);
    std::vector<size_t> ByReferenceRank() const;
    /// The reference of the best frames; empty for too few frames or none
    /// usable.
    QualityReference BuildReference();
    /// Pass two of frames [first, last) into quality[first, last), with
    /// buffers of its own: parts run on threads of their own at once.
    void MatchPart(size_t first, size_t last, const QualityReference& reference, const std::vector<double>& light,
                   std::vector<double>& quality) const;

    SpoolMaker makeSpool_;
    /// The plane (the Sliding one of a mosaic) of each frame that may serve
    /// the reference, and for each frame where it is (kNotKept: nowhere).
    std::unique_ptr<FrameSpool> planes_;
    std::vector<uint64_t> planeRecord_;
    static constexpr uint64_t kNotKept = UINT64_MAX;
    /// The frames the reference may take at most (0: every frame may serve),
    /// and the ranks of that many best frames so far, the lowest on top.
    uint32_t referenceAtMost_ = 0;
    std::priority_queue<double, std::vector<double>, std::greater<>> bestRanks_;
    /// Each frame's D, as pass one found it: every frame's pass two starts
    /// from it, without filtering its plane again.
    std::unique_ptr<FrameSpool> details_;
    std::vector<MeasuredFrame> frames_;
    QualityWorkspace workspace_;
    QualityPlane binned_;
    QualityPlane sliding_;
    /// The size of every spooled plane (that of the last measured).
    QualityPlane plane_;
    /// Pass one's thread, for a recorder beside the run; last, so that it
    /// stops before what its work uses goes.
    std::unique_ptr<QualityQueue> queue_;
};

}  // namespace tessavo
