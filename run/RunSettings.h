#pragma once
/// @file The parameters of a run, read from the front end's fields at Start.

#include <cstdint>
#include <string>

#include "tracking/TrackingSettings.h"

namespace tessavo {

/// Written only when a run starts; keeps its values until the next start.
/// dropOutOfBounds and dropOnFall are read again at every frame, so a change
/// in the window takes effect from the next frame; fullFrameMode is read at
/// Start only, since the crop size and the tracker depend on it. The tracker
/// and the crop stage see the TrackingSettings part only.
struct RunSettings : TrackingSettings {
    ChannelMode channelMode = ChannelMode::ColourMode;
    float searchFactor = 0;
    bool imageFolderInput = false;
    std::string outputBase;
    int32_t framesPerSecond = 0;
    bool dropOutOfBounds = false;
    bool dropOnFall = false;
};

}  // namespace tessavo
