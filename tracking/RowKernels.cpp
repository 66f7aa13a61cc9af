#include "tracking/RowKernels.h"

#include <algorithm>

#include "frame/VectorClones.h"

namespace tessavo {

TESSAVO_VECTOR_CLONES
uint16_t RowMaxBrightness(const uint8_t* row, size_t width)
{
    uint16_t best = 0;
    for (size_t x = 0; x < width; ++x) {
        const auto v = static_cast<uint16_t>(row[3 * x] + row[3 * x + 1] + row[3 * x + 2]);
        best = std::max(best, v);
    }
    return best;
}

TESSAVO_VECTOR_CLONES
uint64_t RowByteSum(const uint8_t* row, size_t bytes)
{
    // 32-bit partial sums vectorise well; 2^24 bytes of 255 still fit in one.
    constexpr size_t kChunk = size_t{1} << 24;
    uint64_t total = 0;
    for (size_t start = 0; start < bytes; start += kChunk) {
        const size_t end = std::min(bytes, start + kChunk);
        uint32_t sum = 0;
        for (size_t i = start; i < end; ++i)
            sum += row[i];
        total += sum;
    }
    return total;
}

TESSAVO_VECTOR_CLONES
RowMoments RowCentreMoments(const uint8_t* row, uint32_t x0, uint32_t x1, uint16_t threshold)
{
    RowMoments moments;
    // A sum of column numbers below 65536 fits in 32 unsigned bits, which
    // keeps the lanes narrow; wider rows are taken in such pieces.
    for (uint32_t start = x0; start < x1;) {
        const auto end = static_cast<uint32_t>(std::min<uint64_t>(x1, uint64_t{start} + 65536));
        uint32_t count = 0, sumOffset = 0;
        for (uint32_t x = start; x < end; ++x) {
            const uint8_t* p = row + 3 * size_t{x};
            const bool reaches = static_cast<uint16_t>(p[0] + p[1] + p[2]) >= threshold;
            count += reaches;
            sumOffset += reaches ? x - start : 0;
        }
        moments.count += count;
        moments.sumX += uint64_t{sumOffset} + uint64_t{count} * start;
        start = end;
    }
    return moments;
}

TESSAVO_VECTOR_CLONES
uint64_t RowSumAtThreshold(const uint8_t* row, uint32_t x0, uint32_t x1, uint16_t threshold)
{
    uint64_t total = 0;
    for (uint32_t start = x0; start < x1;) {
        // 765 × 2^22 still fits in 32 bits.
        const auto end = static_cast<uint32_t>(std::min<uint64_t>(x1, uint64_t{start} + (1u << 22)));
        uint32_t sum = 0;
        for (uint32_t x = start; x < end; ++x) {
            const uint8_t* p = row + 3 * size_t{x};
            const auto v = static_cast<uint16_t>(p[0] + p[1] + p[2]);
            sum += v >= threshold ? v : 0;
        }
        total += sum;
        start = end;
    }
    return total;
}

}  // namespace tessavo
