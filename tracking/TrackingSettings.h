#pragma once
/// @file What the tracker and the crop stage need of a run's settings.

#include <cstdint>

namespace tessavo {

/// What the crops of a kept frame are.
enum class ChannelMode : int32_t {
    ColourMode = 1,      ///< one 24-bit colour crop
    PerChannelMode = 2,  ///< three 8-bit grey planes: red, green, blue
};

/// Sizes in pixels, factors as the 32-bit floats typed (every comparison with
/// them is exact: see ExactProduct.h).
struct TrackingSettings {
    int32_t cropWidth = 0;  ///< even when typed; the frame width in full-frame runs
    int32_t cropHeight = 0;
    int32_t searchWidth = 0;     ///< cropWidth × search factor, truncated toward zero
    int32_t searchHeight = 0;    ///< cropHeight × search factor, truncated toward zero
    int32_t marginX = 0;         ///< (searchWidth − cropWidth) / 2, truncated toward zero
    int32_t marginY = 0;         ///< (searchHeight − cropHeight) / 2, truncated toward zero
    float fallFactor = 0;        ///< search the whole frame below lastSum × this
    float brightnessFactor = 0;  ///< threshold = brightest pixel of frame 0 × this
    float dropFallFactor = 0;    ///< mark a frame below lastSum × this
    bool fullFrameMode = false;  ///< no tracking: fixed centre, dropping by total brightness
};

}  // namespace tessavo
