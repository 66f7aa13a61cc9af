/*
 * Copies a frame view row by row into a packed block, reusing the block when its width, height and
 * bit depth already match. The whole-frame write copies into a fresh block first, and throws
 * RunError when that block cannot be had.
 */
#include "run/FrameWriter.h"

#include <algorithm>
#include <cstring>

#include "frame/RunError.h"

namespace tessavo {

bool CopyIntoBlock(const DibView& view, PackedDib& into)
{
    const uint32_t bitCount = view.layout.bitCount();
    if (into.empty() || into.width() != view.width || into.height() != view.height ||
        into.bitCount() != bitCount) {
        // A fresh block starts zeroed, so the row padding past rowBytes stays zero; a reused block
        // keeps its earlier padding and palette.
        into = AllocPackedDib(static_cast<uint32_t>(view.width), view.height, bitCount);  // zero-filled
        if (into.empty())
            return false;
        if (bitCount == 8)
            FillGreyPalette(into);
    }
    into.setLayout(view.layout);
    // Only the pixel bytes of a row are copied: three 24-bit pixels make (72 + 7) / 8 = 9 bytes,
    // while the block's stride may be longer.
    const size_t rowBytes = (size_t(uint32_t(view.width)) * bitCount + 7) / 8;
    for (int32_t y = 0; y < view.height; ++y)
        std::memcpy(into.pixels() + size_t(y) * into.stride(), view.row(y), rowBytes);
    return true;
}

bool FrameWriter::AddWholeFrame(const DibView& frame, int32_t rate)
{
    PackedDib block;
    if (!CopyIntoBlock(frame, block))
        throw RunError(ErrorKind::NoMemory, "a copy of a frame");
    return AddFrame(block, rate, static_cast<int32_t>(block.bitCount()));
}

}  // namespace tessavo
