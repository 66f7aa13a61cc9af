#pragma once
/// @file A crop as the report shows it: 8-bit RGB, upright, no larger than
/// the strip's place.

#include "frame/PackedDib.h"
#include "report/ReportFacts.h"

namespace tessavo::report {

/// The longest side a crop is shown at; larger crops are shown shrunk by a
/// whole factor, smaller ones at 1:1.
inline constexpr int32_t kMaxCropSide = 320;

/// `view` as 8-bit RGB, rows top first, shrunk by the smallest whole factor
/// that brings its longer side to kMaxCropSide or less (one sample a block,
/// not averaged). Colour keeps its colours; mono and an undebayered mosaic
/// become grey; deeper samples keep their top 8 significant bits. An empty
/// view, or one without pixels, gives an empty image.
RgbImage ToRgb(const DibView& view);

/// A crop kept as it came, in its own layout, shrunk as ToRgb shrinks it:
/// a copy of its rows (fast: a run may keep one on many of its frames),
/// turned into RGB only for the few the strip shows.
struct CropCopy {
    int32_t width = 0;
    int32_t height = 0;
    PixelLayout layout;
    std::vector<uint8_t> bytes;  ///< rows top first, width × bytes per pixel each

    DibView view() const
    {
        const size_t stride = static_cast<size_t>(width) * layout.bytesPerPixel();
        return DibView{bytes.data(), width, height, stride, layout, true};
    }
};

/// `view` copied into `copy`, reusing its memory.
void CopyCrop(const DibView& view, CropCopy& copy);

}  // namespace tessavo::report
