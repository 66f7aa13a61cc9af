#pragma once
/// @file The crop window: where it lies, whether the frame is dropped, and
/// the cut-outs.
///
/// Coordinates are frame-buffer coordinates (rows from the bottom). The
/// rectangle is the centre's crop window (CropWindow.h), cropWidth ×
/// cropHeight pixels. Every frame pixel (x, y) inside it lands at crop pixel
/// (x − Left, y − Top), so the centre pixel lands at ((cropWidth − 1) / 2,
/// (cropHeight − 1) / 2) wherever the frame is, and only the part of the
/// window that lies outside the frame stays black.

#include <cstdint>
#include <optional>
#include <vector>

#include "frame/PackedDib.h"
#include "tracking/CropRequest.h"
#include "tracking/CropWindow.h"
#include "tracking/TrackingSettings.h"

namespace tessavo {

/// Which rule drops a frame, when one does.
enum class DropRule : uint8_t {
    None,
    OutOfBounds,  ///< dropOutOfBounds is set and the window leaves the frame
    Fall,         ///< dropOnFall is set and the tracker marked the frame
};

/// The rule that drops the request's frame: first OutOfBounds (Right = W
/// and Bottom = H are still inside), then Fall; None when the frame is kept.
DropRule DropRuleOf(const CropRequest& request);

/// The request's crop window (WindowOf), or nullopt when DropRuleOf drops
/// the frame. The window is not clamped: where it reaches outside the
/// frame, the copy leaves the crop black.
std::optional<CropWindow> PlaceCrop(const CropRequest& request);

enum class CopyMode {
    RedPlane = 0,    ///< 8-bit plane of the R bytes
    GreenPlane = 1,  ///< 8-bit plane of the G bytes
    BluePlane = 2,   ///< 8-bit plane of the B bytes
    Colour24 = 3,    ///< every sample of each pixel (24-bit B, G, R for 8-bit colour)
};

/// Copies the source pixels of `rect` that lie inside the source to their own
/// place in the destination: source (x, y) to destination (x − Left, y − Top),
/// as far as the destination reaches. Other destination pixels are left as
/// they are.
void CopyCropRegion(const CropWindow& rect, const DibView& source, PackedDib& destination, CopyMode mode);

/// The crops of a kept frame: one crop in the frame's own sample format in
/// ColourMode, or the red, green and blue planes in PerChannelMode (grey, of
/// the frame's sample width; a frame of one sample a pixel gives it to all
/// three), each cropWidth × cropHeight and zero-filled before the copy;
/// 8-bit crops have the grey colour table. An element is empty when its
/// memory could not be had.
std::vector<PackedDib> CutCrops(const DibView& frame, const CropWindow& rect, ChannelMode mode, int32_t cropWidth,
                                int32_t cropHeight);

/// `rect` moved by at most one column left and one row up so that a crop
/// cut with it from a mosaic frame starts on the same colour as the frame,
/// upright: its left column even, and its top row (upright) an even number of
/// rows below the frame's.
CropWindow AlignToMosaic(const CropWindow& rect, int32_t frameHeight, int32_t cropHeight);

/// The same crops into `crops`, reusing the blocks already there that have
/// the crop's size and depth: only the bytes the copy does not write are
/// cleared, where a new block would be allocated and cleared whole. A run
/// keeps one such vector from frame to frame.
void CutCropsInto(std::vector<PackedDib>& crops, const DibView& frame, const CropWindow& rect, ChannelMode mode,
                  int32_t cropWidth, int32_t cropHeight);

}  // namespace tessavo
