#pragma once
/// @file What decides a frame's crop: where its window lies and whether the
/// frame is dropped. The crop stage decides from it (PlaceCrop), and the
/// preview draws the same decision over the frame, so that what a user sees
/// marked is what the run drops.

#include <cstdint>

#include "tracking/CropWindow.h"

namespace tessavo {

/// One frame's request, in frame-buffer coordinates (rows from the bottom);
/// a preview turns them upright with frameHeight.
struct CropRequest {
    int32_t centerX = 0;  ///< the tracker's centre in this frame
    int32_t centerY = 0;
    bool dropFrame = false;  ///< the tracker's mark: the brightness fell too far
    int32_t cropWidth = 0;
    int32_t cropHeight = 0;
    bool dropOutOfBounds = false;  ///< drop the frame when its window leaves it
    bool dropOnFall = false;       ///< drop the frame when the tracker marked it
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
};

/// The crop window of the request's centre and size (CropWindowAround), as
/// it lies before any drop is decided.
constexpr CropWindow WindowOf(const CropRequest& request)
{
    return CropWindowAround(request.centerX, request.centerY, request.cropWidth, request.cropHeight);
}

}  // namespace tessavo
