#pragma once
/// @file The parameters of a run, read from the window's fields at Start.

#include <cstdint>
#include <string>

namespace tessavo {

enum class ChannelMode : int32_t {
    ColourMode = 1,      ///< one 24-bit colour AVI
    PerChannelMode = 2,  ///< three 8-bit grey AVIs: red, green, blue
};

/// Written only when a run starts; keeps its values until the next start.
/// dropOutOfBounds, dropOnFall and fullFrameMode are read again at every
/// frame, so a change in the window takes effect from the next frame.
struct RunSettings {
    ChannelMode channelMode = ChannelMode::ColourMode;
    int32_t cropWidth = 0;   ///< even when typed; the frame width in full-frame AVI runs
    int32_t cropHeight = 0;
    float searchFactor = 0;
    float fallFactor = 0;
    float brightnessFactor = 0;
    float dropFallFactor = 0;
    int32_t searchWidth = 0;   ///< cropWidth × searchFactor, truncated toward zero
    int32_t searchHeight = 0;  ///< cropHeight × searchFactor, truncated toward zero
    int32_t marginX = 0;       ///< (searchWidth − cropWidth) / 2, truncated toward zero
    int32_t marginY = 0;       ///< (searchHeight − cropHeight) / 2, truncated toward zero
    bool imageFolderInput = false;
    std::string outputBase;
    int32_t framesPerSecond = 0;
    bool dropOutOfBounds = false;
    bool dropOnFall = false;
    bool fullFrameMode = false;
};

}  // namespace tessavo
