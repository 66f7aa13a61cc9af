#pragma once
/// @file The front end's side of CropKeeper: keeps, while a run goes, the
/// few crops its report's strip can be chosen from, and the input's facts.
///
/// What it keeps, bounded whatever the run's length:
/// - evenly spaced candidates among the kept frames: every frame until
///   kSpacedCandidates are held, then every second one of those, and the
///   stride doubles each time they fill again; the first kept frame is
///   always among them, the last kept frame within one stride
///   (1/kSpacedCandidates … 2/kSpacedCandidates of the kept frames) of the
///   end;
/// - with quality, the kExtremes sharpest and the kExtremes least sharp by
///   the one-pass sharpness the run hands over.
/// The best, median and worst by the final quality are only known at the end
/// of the run: Strip picks them among what was kept, so the best and worst
/// shown are exact whenever the final quality ranks the extremes of the
/// one-pass sharpness as it does (the usual case; otherwise the nearest
/// candidate, labelled with its own frame and quality), and the median is
/// the candidate whose quality is closest to the run's median.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "report/CropImage.h"
#include "report/ReportFacts.h"
#include "run/CropKeeper.h"

namespace tessavo::report {

inline constexpr size_t kSpacedCandidates = 64;
inline constexpr size_t kExtremes = 4;

class CropCollector : public CropKeeper {
public:
    void InputPicture(const DibView& frame) override;
    void FrameTime(uint32_t frameIndex, int64_t ticks) override;
    void KeptCrop(uint32_t frameIndex, const DibView& crop, std::optional<double> sharpness) override;

    /// The input's size, layout and frame times as the run gave them; `name`
    /// is the input as the user named it.
    InputFacts Input(std::string name) const;

    /// The strip for a run that ended with `outcome`: best, median and worst
    /// by the frames' final quality when they have one, else the first,
    /// middle and last kept candidates; fewer when fewer frames were kept,
    /// none when none was.
    std::vector<StripCrop> Strip(const RunOutcome& outcome) const;

    /// How many crops are held now (bounded by kSpacedCandidates + 2 × kExtremes).
    size_t held() const { return images_.size(); }

private:
    struct Candidate {
        uint32_t frameIndex = 0;
        std::optional<double> sharpness;
    };
    void Hold(uint32_t frameIndex, const DibView& crop);
    void ForgetUnused();
    bool KeepAsExtreme(std::vector<Candidate>& extremes, const Candidate& candidate, bool sharpest);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::optional<PixelLayout> layout_;
    std::vector<std::pair<uint32_t, int64_t>> times_;
    uint64_t keptSeen_ = 0;
    uint64_t stride_ = 1;
    std::vector<Candidate> spaced_;
    std::vector<Candidate> sharpest_;
    std::vector<Candidate> dullest_;
    std::map<uint32_t, CropCopy> images_;  ///< by frame index: the crops of every candidate above
    std::vector<CropCopy> spare_;          ///< forgotten crops' memory, for the next ones
};

}  // namespace tessavo::report
