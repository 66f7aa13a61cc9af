#pragma once
/// @file The parameters of a run, read from the front end's fields at Start.

#include <cstdint>
#include <string>

#include "run/BestFrames.h"
#include "tracking/TrackingSettings.h"

namespace tessavo {

/// PrepareRun writes every field but the two drop switches from the
/// controls before a run's first frame, so nothing of an earlier run's
/// settings reaches the next. The frame step writes the rest during the run:
/// dropOutOfBounds and dropOnFall, read again at every frame, so that a
/// change in the window takes effect from that frame; and the crop size of a
/// full-frame run on an image folder, which its first picture gives.
/// fullFrameMode is read at Start only, since the crop size and the tracker
/// depend on it. The tracker and the crop stage see the TrackingSettings part
/// only.
struct RunSettings : TrackingSettings {
    ChannelMode channelMode = ChannelMode::ColourMode;
    float searchFactor = 0;
    bool imageFolderInput = false;
    std::string outputBase;
    int32_t framesPerSecond = 0;
    bool dropOutOfBounds = false;
    bool dropOnFall = false;
    /// Score every frame the rules keep (tracking/FrameQuality.h); a
    /// full-frame run only when it chooses by quality.
    bool measureQuality = true;
    /// How many of the frames the rules keep are written, by quality; all by
    /// default. Choosing measures quality whatever measureQuality says.
    BestChoice bestFrames;
    /// Write the kept frames best first instead of in time order; measures
    /// quality too.
    bool bestFirst = false;

    /// True when the frames are written only once all have been measured:
    /// some are left out by quality, or the order is by it.
    bool choosesByQuality() const { return !bestFrames.choosesAll() || bestFirst; }
};

}  // namespace tessavo
