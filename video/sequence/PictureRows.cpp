/*
 * Builds the row buffer the picture writers hand to their libraries: the frame's rows are read
 * from its last back to its first, so the buffer starts with the picture's top row, unpadded, each
 * sample shifted left.
 */
#include "video/sequence/PictureRows.h"

#include <cstring>

namespace tessavo {

namespace {

// For three-sample pixels sample s comes from 2 − s, so B, G, R becomes R, G, B; other pixels copy
// in order.
template <class Sample> void CopyRow(const uint8_t* from, uint8_t* to, size_t pixels, size_t samples, int shift)
{
    const auto* in = reinterpret_cast<const Sample*>(from);
    auto* out = reinterpret_cast<Sample*>(to);
    for (size_t x = 0; x < pixels; ++x)
        for (size_t s = 0; s < samples; ++s) {
            // BGR in the frame, RGB in the file.
            const size_t from = samples == 3 ? 2 - s : s;
            out[x * samples + s] = static_cast<Sample>(in[x * samples + from] << shift);
        }
}

}  // namespace

std::vector<uint8_t> RgbRowsTopFirst(const PackedDib& frame, int shift)
{
    const DibView view = frame.view();
    const PixelLayout& layout = view.layout;
    const size_t pixels = size_t(uint32_t(view.width));
    const size_t rowBytes = pixels * layout.bytesPerPixel();
    const size_t height = size_t(uint32_t(view.height));
    std::vector<uint8_t> rows(rowBytes * height);
    for (size_t t = 0; t < height; ++t) {
        // Row t of the output is frame row height − 1 − t: with height 3, t = 0 reads row 2.
        const uint8_t* in = view.row(int32_t(height - 1 - t));
        uint8_t* out = rows.data() + t * rowBytes;
        if (layout.bytesPerSample == 2)
            CopyRow<uint16_t>(in, out, pixels, layout.samplesPerPixel(), shift);
        else
            CopyRow<uint8_t>(in, out, pixels, layout.samplesPerPixel(), shift);
    }
    return rows;
}

}  // namespace tessavo
