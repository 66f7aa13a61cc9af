/*
 * Turns a run's read-ahead hints into byte ranges of each frame's rows for MappedCapture::expect.
 * It clips the hint's rows to the frame and keeps a 16-slot table of the rows already asked for
 * per frame, so that a repeated hint asks only for rows it adds.
 */
#include "video/mapped/FrameReadAhead.h"

#include <algorithm>

namespace tessavo {

void FrameReadAhead::expectRows(const Expect& expect, uint64_t frameAt, int32_t firstRow, int32_t endRow) const
{
    if (firstRow >= endRow)
        return;
    // Frame-buffer rows count from the bottom; a top-down frame stores its
    // top row first.
    const int32_t firstStored = topDown_ ? height_ - endRow : firstRow;
    // Example: height 480, top-down, rows 100 to 200 give firstStored 280, so the range starts at
    // 280 × stride and runs 100 × stride bytes.
    const auto rows = static_cast<uint64_t>(endRow - firstRow);
    expect({frameAt + static_cast<uint64_t>(firstStored) * stride_, rows * stride_});
}

void FrameReadAhead::give(const ReadHint& hint, const FrameAt& frameAt, const Expect& expect)
{
    const int32_t first = std::clamp(hint.firstRow, 0, height_);
    const int32_t end = std::clamp(hint.endRow, first, height_);
    if (first == end)
        return;
    // The second test stops before firstFrame + k would wrap past UINT32_MAX.
    for (uint32_t k = 0; k < hint.frames && hint.firstFrame <= UINT32_MAX - k; ++k) {
        const uint32_t index = hint.firstFrame + k;
        const std::optional<uint64_t> at = frameAt(index);
        if (!at)
            break;
        // Frame index modulo 16 picks the slot; a different frame found there is forgotten and
        // replaced.
        Given& given = given_[index % kRemembered];
        if (given.frame != index) {
            expectRows(expect, *at, first, end);
            given = Given{index, first, end};
            continue;
        }
        // Only the rows this hint adds below and above those given before.
        expectRows(expect, *at, first, std::min(end, given.firstRow));
        expectRows(expect, *at, std::max(first, given.endRow), end);
        // The remembered span grows to cover both the old rows and the new ones.
        given.firstRow = std::min(given.firstRow, first);
        given.endRow = std::max(given.endRow, end);
    }
}

}  // namespace tessavo
