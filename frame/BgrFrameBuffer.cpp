/*
 * Keeps the caller's frame block when it already has the requested size at 24 bits, and otherwise
 * allocates a new one, throwing RunError with the size when that size cannot be described or
 * allocated.
 */
#include "frame/BgrFrameBuffer.h"

#include <string>

#include "frame/RunError.h"

namespace tessavo {

void FitBgrFrame(PackedDib& frame, int64_t width, int64_t height)
{
    if (!frame.empty() && frame.width() == width && frame.height() == height && frame.bitCount() == 24)
        return;
    ErrorFacts facts;
    facts.width = width;
    facts.height = height;
    facts.kind = ErrorKind::FrameTooLarge;
    // Any valid width gives a stride of at least 4 bytes, so passing DibDescribable also keeps
    // height within int32 for the cast below.
    if (width <= 0 || height <= 0 || !DibDescribable(static_cast<uint64_t>(width), height, 24))
        throw RunError(facts);
    frame = AllocPackedDib(static_cast<uint32_t>(width), static_cast<int32_t>(height), 24);
    // The same facts, width and height included, serve the allocation failure; only the kind
    // changes.
    facts.kind = ErrorKind::NoMemory;
    if (frame.empty())
        throw RunError(facts);
}

}  // namespace tessavo
