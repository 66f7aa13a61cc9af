/*
 * Fits a packed frame to a 24-bit picture of the given size: it is kept when it already matches
 * and reallocated otherwise, and a RunError is thrown for an impossible size or when memory runs
 * out.
 */
#include "video/BgrFrameBuffer.h"

#include <string>

#include "frame/RunError.h"

namespace tessavo {

void FitBgrFrame(PackedDib& frame, int64_t width, int64_t height)
{
    if (!frame.empty() && frame.width() == width && frame.height() == height && frame.bitCount() == 24)
        return;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The size is checked while still 64-bit, before the casts below narrow it.
    if (width <= 0 || height <= 0 || !DibDescribable(static_cast<uint64_t>(width), height, 24))
        throw RunError("a " + size + " picture is larger than a frame can be (4 GiB)");
    frame = AllocPackedDib(static_cast<uint32_t>(width), static_cast<int32_t>(height), 24);
    if (frame.empty())
        throw RunError("no memory for a " + size + " frame");
}

}  // namespace tessavo
