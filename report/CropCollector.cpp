/*
 * Keeps a bounded set of shrunk crops while a run goes and picks the report's strip from them at
 * its end. KeptCrop offers each kept frame to the stride-spaced list and to the sharpest and
 * dullest lists. It copies the crop through Hold only when some list took it, and calls
 * ForgetUnused when images_ grows past its bound. Strip then matches images_ against the run's
 * final qualities. InputPicture and FrameTime only record facts that Input hands back.
 */
#include "report/CropCollector.h"

#include <algorithm>
#include <cmath>

#include "report/CropImage.h"
#include "report/ReportSeries.h"

namespace tessavo::report {

void CropCollector::InputPicture(const DibView& frame)
{
    width_ = frame.width;
    height_ = frame.height;
    layout_ = frame.layout;
}

void CropCollector::FrameTime(uint32_t frameIndex, int64_t ticks) { times_.emplace_back(frameIndex, ticks); }

void CropCollector::Hold(uint32_t frameIndex, const DibView& crop)
{
    // A frame already held keeps its first copy, so a second list taking the same frame costs
    // nothing.
    if (images_.count(frameIndex))
        return;
    CropCopy copy;
    // Reuses the buffer of a forgotten copy, so that CopyCrop's resize can often work without
    // allocating.
    if (!spare_.empty()) {
        copy = std::move(spare_.back());
        spare_.pop_back();
    }
    CopyCrop(crop, copy);
    images_.emplace(frameIndex, std::move(copy));
}

/// Keeps `candidate` among the kExtremes sharpest (or least sharp); true
/// when it was taken.
bool CropCollector::KeepAsExtreme(std::vector<Candidate>& extremes, const Candidate& candidate, bool sharpest)
{
    const auto before = [sharpest](const Candidate& a, const Candidate& b) {
        // sharpness is always set here, because KeptCrop calls this only for candidates with a
        // finite value.
        return sharpest ? *a.sharpness > *b.sharpness : *a.sharpness < *b.sharpness;
    };
    // A full list takes a newcomer only if it ranks strictly before the current last one. Because
    // upper_bound places a newcomer after its equals, earlier frames win ties.
    if (extremes.size() == kExtremes && !before(candidate, extremes.back()))
        return false;
    extremes.insert(std::upper_bound(extremes.begin(), extremes.end(), candidate, before), candidate);
    if (extremes.size() > kExtremes)
        extremes.pop_back();
    return true;
}

void CropCollector::ForgetUnused()
{
    std::vector<uint32_t> used;
    for (const auto* list : {&spaced_, &sharpest_, &dullest_})
        for (const Candidate& candidate : *list)
            used.push_back(candidate.frameIndex);
    std::sort(used.begin(), used.end());
    for (auto it = images_.begin(); it != images_.end();) {
        if (std::binary_search(used.begin(), used.end(), it->first)) {
            ++it;
            continue;
        }
        // At most kExtremes buffers are kept for reuse; any other forgotten crop is freed with its
        // map entry.
        if (spare_.size() < kExtremes)
            spare_.push_back(std::move(it->second));
        it = images_.erase(it);
    }
}

void CropCollector::KeptCrop(uint32_t frameIndex, const DibView& crop, std::optional<double> sharpness)
{
    // A non-finite sharpness counts as none, so that frame can be spaced but never an extreme.
    const Candidate candidate{frameIndex, sharpness && std::isfinite(*sharpness) ? sharpness : std::nullopt};
    bool taken = false;
    // keptSeen_ counts every kept frame, taken or not, so spaced picks stay at multiples of
    // stride_: with stride 2 they are the frames counted 0, 2, 4 and so on.
    if (keptSeen_++ % stride_ == 0) {
        spaced_.push_back(candidate);
        taken = true;
    }
    if (candidate.sharpness) {
        taken = KeepAsExtreme(sharpest_, candidate, true) || taken;
        taken = KeepAsExtreme(dullest_, candidate, false) || taken;
    }
    if (!taken)
        return;
    Hold(frameIndex, crop);
    // At 65 candidates (counts 0 … 64 at stride 1), the even positions 0, 2, …, 64 remain, 33 of
    // them. The stride becomes 2, so the next pick is count 66.
    if (spaced_.size() > kSpacedCandidates) {
        // Every second candidate goes: those left stand at multiples of the doubled stride.
        std::vector<Candidate> halved;
        for (size_t i = 0; i < spaced_.size(); i += 2)
            halved.push_back(spaced_[i]);
        spaced_ = std::move(halved);
        stride_ *= 2;
    }
    // Halving and evictions from the extreme lists leave crops that no list names. Pruning only
    // past the bound keeps ForgetUnused's sort and scan rare.
    if (images_.size() > kSpacedCandidates + 2 * kExtremes)
        ForgetUnused();
}

InputFacts CropCollector::Input(std::string name) const
{
    InputFacts facts;
    facts.name = std::move(name);
    facts.width = width_;
    facts.height = height_;
    facts.layout = layout_;
    facts.frameTimes = times_;
    return facts;
}

namespace {

StripCrop Pick(CropRole role, uint32_t frameIndex, std::optional<double> quality,
               const std::map<uint32_t, CropCopy>& images)
{
    StripCrop crop;
    crop.role = role;
    crop.frameIndex = frameIndex;
    crop.quality = quality;
    // at throws for a frame whose crop is not held. Strip passes only frames found in images_, or
    // spaced candidates, whose crops ForgetUnused always keeps.
    crop.image = ToRgb(images.at(frameIndex).view());
    return crop;
}

}  // namespace

std::vector<StripCrop> CropCollector::Strip(const RunOutcome& outcome) const
{
    std::vector<StripCrop> strip;
    if (images_.empty())
        return strip;
    // The final quality of each held crop's frame.
    std::vector<std::pair<double, uint32_t>> rated;
    std::vector<double> all;
    for (const FrameRecord& record : outcome.frames) {
        // Frames without a finite final quality are neither ranked nor counted in the median.
        if (!record.quality || !std::isfinite(*record.quality))
            continue;
        all.push_back(*record.quality);
        if (images_.count(record.frameIndex))
            rated.emplace_back(*record.quality, record.frameIndex);
    }
    if (!rated.empty()) {
        std::sort(rated.begin(), rated.end());
        // all holds every rated frame of the run, held or not, so the median is the run's own;
        // nearest is then the held crop closest to it.
        const double median = MedianOf(std::move(all));
        const auto nearest = std::min_element(rated.begin(), rated.end(), [median](const auto& a, const auto& b) {
            return std::abs(a.first - median) < std::abs(b.first - median);
        });
        std::vector<std::pair<CropRole, std::pair<double, uint32_t>>> picks{{CropRole::Best, rated.back()},
                                                                            {CropRole::Median, *nearest},
                                                                            {CropRole::Worst, rated.front()}};
        for (size_t i = 0; i < picks.size(); ++i) {
            // Only neighbours are compared. With a single rated crop, all three picks name the
            // same frame, and only Best is added.
            const bool repeated = i > 0 && picks[i].second.second == picks[i - 1].second.second;
            if (!repeated)
                strip.push_back(Pick(picks[i].first, picks[i].second.second, picks[i].second.first, images_));
        }
        return strip;
    }
    // spaced_ cannot be empty here: the first kept frame always enters it (count 0 at stride 1),
    // and images_ is not empty.
    std::vector<uint32_t> order;
    for (const Candidate& candidate : spaced_)
        order.push_back(candidate.frameIndex);
    std::sort(order.begin(), order.end());
    // With 5 candidates the middle is index 2. With one candidate all three positions match, and
    // only First is added.
    const uint32_t positions[] = {order.front(), order[order.size() / 2], order.back()};
    const CropRole roles[] = {CropRole::First, CropRole::Middle, CropRole::Last};
    for (size_t i = 0; i < 3; ++i)
        if (i == 0 || positions[i] != positions[i - 1])
            strip.push_back(Pick(roles[i], positions[i], std::nullopt, images_));
    return strip;
}

}  // namespace tessavo::report
