#include "tracking/RowKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "frame/VectorClones.h"

namespace tessavo {
namespace {

// 8-bit colour, the commonest frames, has loops of its own: pixels of three
// bytes whose brightness fits in 16 bits, and byte-wise maxima and sums that
// need not form it.

/// The largest brightness of the row's first `width` pixels.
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

/// The sum of `bytes` bytes: the row's brightness, all channels together.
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

/// The largest of `bytes` bytes. A pixel whose brightness reaches T has a
/// channel of at least ⌈T / 3⌉: where no byte is that bright, no pixel
/// reaches T, and the brightness of each need not be formed.
TESSAVO_VECTOR_CLONES
uint8_t RowByteMax(const uint8_t* row, size_t bytes)
{
    uint8_t best = 0;
    for (size_t i = 0; i < bytes; ++i)
        best = std::max(best, row[i]);
    return best;
}

/// Pixels of columns [x0, x1) that reach `threshold`.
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

/// Pixels of N samples of type T. Each kernel adds in 32-bit lanes, which
/// vectorise well, over pieces short enough that the lanes cannot overflow.
template <class T, unsigned N> struct Pixels {
    static constexpr uint32_t kLargest = N * std::numeric_limits<T>::max();
    /// Pixels whose brightness, summed, fits in 32 bits: a power of two.
    static constexpr uint32_t kPiece = std::bit_floor(uint32_t(std::numeric_limits<uint32_t>::max() / kLargest));

    /// Sample i from `p`. Rows of 16-bit samples need not start on an even
    /// address (a capture's frames lie where its file puts them): the
    /// sample is copied out, which compiles to a plain load.
    static T Sample(const T* p, size_t i)
    {
        T v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + i * sizeof(T), sizeof(T));
        return v;
    }

    static uint32_t At(const T* p, uint32_t x)
    {
        uint32_t v = 0;
        for (unsigned c = 0; c < N; ++c)
            v += Sample(p, N * size_t{x} + c);
        return v;
    }

    /// The brightest of kBrightStretch pixels from `p`. One sample a pixel
    /// is compared in its own width (64 bytes of 8-bit samples are one
    /// vector), a sum of three in 32 bits.
    static uint32_t StretchMax(const T* p)
    {
        if constexpr (N == 1) {
            T best = 0;
            for (uint32_t x = 0; x < kBrightStretch; ++x)
                best = std::max(best, Sample(p, x));
            return best;
        } else {
            uint32_t best = 0;
            for (uint32_t x = 0; x < kBrightStretch; ++x)
                best = std::max(best, At(p, x));
            return best;
        }
    }
};

template <class T, unsigned N>
[[gnu::always_inline]] inline uint32_t MaxOf(const uint8_t* row, uint32_t x0, uint32_t x1)
{
    const auto* p = reinterpret_cast<const T*>(row);
    uint32_t best = 0;
    for (uint32_t x = x0; x < x1; ++x)
        best = std::max(best, Pixels<T, N>::At(p, x));
    return best;
}

template <class T, unsigned N>
[[gnu::always_inline]] inline uint64_t SumOf(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold)
{
    const auto* p = reinterpret_cast<const T*>(row);
    uint64_t total = 0;
    if constexpr (N == 1 && sizeof(T) == 1) {
        // 8-bit samples add in 16-bit lanes, twice as many to a vector as
        // 32-bit ones: 256 of 255 still fit in one. A threshold above 255
        // lets no sample through either way.
        const auto bound = static_cast<uint16_t>(std::min<uint32_t>(threshold, 256));
        for (uint32_t start = x0; start < x1;) {
            const auto end = static_cast<uint32_t>(std::min<uint64_t>(x1, uint64_t{start} + 256));
            uint16_t sum = 0;
            for (uint32_t x = start; x < end; ++x) {
                const uint16_t v = p[x];
                sum = static_cast<uint16_t>(sum + (v >= bound ? v : 0));
            }
            total += sum;
            start = end;
        }
        return total;
    }
    for (uint32_t start = x0; start < x1;) {
        const auto end = static_cast<uint32_t>(std::min<uint64_t>(x1, uint64_t{start} + Pixels<T, N>::kPiece));
        uint32_t sum = 0;
        for (uint32_t x = start; x < end; ++x) {
            const uint32_t v = Pixels<T, N>::At(p, x);
            sum += v >= threshold ? v : 0;
        }
        total += sum;
        start = end;
    }
    return total;
}

/// The summed brightness of every pixel. With 8-bit samples that is the sum
/// of every sample byte: one plain byte sum.
template <class T, unsigned N>
[[gnu::always_inline]] inline uint64_t BrightnessOf(const uint8_t* row, uint32_t x0, uint32_t x1)
{
    if constexpr (sizeof(T) == 1)
        return x1 > x0 ? RowByteSum(row + N * size_t{x0}, N * size_t{x1 - x0}) : 0;
    else
        return SumOf<T, N>(row, x0, x1, 0);
}

template <class T, unsigned N>
[[gnu::always_inline]] inline RowMoments MomentsOf(const uint8_t* row, uint32_t x0, uint32_t x1,
                                                   uint32_t threshold)
{
    const auto* p = reinterpret_cast<const T*>(row);
    RowMoments moments;
    for (uint32_t start = x0; start < x1;) {
        const auto end = static_cast<uint32_t>(std::min<uint64_t>(x1, uint64_t{start} + 65536));
        uint32_t count = 0, sumOffset = 0;
        for (uint32_t x = start; x < end; ++x) {
            const bool reaches = Pixels<T, N>::At(p, x) >= threshold;
            count += reaches;
            sumOffset += reaches ? x - start : 0;
        }
        moments.count += count;
        moments.sumX += uint64_t{sumOffset} + uint64_t{count} * start;
        start = end;
    }
    return moments;
}

template <class T, unsigned N>
[[gnu::always_inline]] inline RowMoments BrightStretchMomentsOf(const uint8_t* row, uint32_t x0, uint32_t x1,
                                                                uint32_t threshold)
{
    const auto* p = reinterpret_cast<const T*>(row);
    RowMoments moments;
    if (x1 <= x0)
        return moments;
    const auto add = [&](const RowMoments& stretch) {
        moments.count += stretch.count;
        moments.sumX += stretch.sumX;
    };
    uint32_t x = x0;
    for (; x < x1 && x1 - x >= kBrightStretch; x += kBrightStretch)
        if (Pixels<T, N>::StretchMax(p + N * size_t{x}) >= threshold)
            add(MomentsOf<T, N>(row, x, x + kBrightStretch, threshold));
    if (x == x1)
        return moments;
    // The shorter last stretch: when the row holds a whole stretch, its
    // maximum is taken over the last kBrightStretch pixels, which include
    // some of the stretch before. A pixel of those that reaches the
    // threshold only costs the moments of the last stretch, which count
    // its own pixels alone.
    const uint32_t reaches = x1 - x0 >= kBrightStretch
                                 ? Pixels<T, N>::StretchMax(p + N * size_t{x1 - kBrightStretch})
                                 : MaxOf<T, N>(row, x, x1);
    if (reaches >= threshold)
        add(MomentsOf<T, N>(row, x, x1, threshold));
    return moments;
}

#define TESSAVO_LAYOUT_KERNELS(Name, T, N)                                                                       \
    TESSAVO_VECTOR_CLONES uint32_t Max##Name(const uint8_t* row, uint32_t x0, uint32_t x1)                       \
    {                                                                                                            \
        return MaxOf<T, N>(row, x0, x1);                                                                         \
    }                                                                                                            \
    TESSAVO_VECTOR_CLONES uint64_t Sum##Name(const uint8_t* row, uint32_t x0, uint32_t x1)                       \
    {                                                                                                            \
        return BrightnessOf<T, N>(row, x0, x1);                                                                  \
    }                                                                                                            \
    TESSAVO_VECTOR_CLONES RowMoments Moments##Name(const uint8_t* row, uint32_t x0, uint32_t x1,                 \
                                                   uint32_t threshold)                                           \
    {                                                                                                            \
        return MomentsOf<T, N>(row, x0, x1, threshold);                                                          \
    }                                                                                                            \
    TESSAVO_VECTOR_CLONES uint64_t SumAt##Name(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold) \
    {                                                                                                            \
        return SumOf<T, N>(row, x0, x1, threshold);                                                              \
    }                                                                                                            \
    TESSAVO_VECTOR_CLONES RowMoments Bright##Name(const uint8_t* row, uint32_t x0, uint32_t x1,                  \
                                                  uint32_t threshold)                                            \
    {                                                                                                            \
        return BrightStretchMomentsOf<T, N>(row, x0, x1, threshold);                                             \
    }                                                                                                            \
    constexpr RowKernelSet k##Name{Max##Name, Sum##Name, Moments##Name, SumAt##Name, Bright##Name};

TESSAVO_LAYOUT_KERNELS(Grey8, uint8_t, 1)
TESSAVO_LAYOUT_KERNELS(Grey16, uint16_t, 1)
TESSAVO_LAYOUT_KERNELS(Colour48, uint16_t, 3)
#undef TESSAVO_LAYOUT_KERNELS

/// 8-bit colour: the kernels above, whose thresholds fit in 16 bits.
uint16_t Threshold16(uint32_t threshold)
{
    return static_cast<uint16_t>(std::min<uint32_t>(threshold, std::numeric_limits<uint16_t>::max()));
}
uint32_t MaxBgr24(const uint8_t* row, uint32_t x0, uint32_t x1)
{
    return x1 > x0 ? RowMaxBrightness(row + 3 * size_t{x0}, x1 - x0) : 0;
}
uint64_t SumBgr24(const uint8_t* row, uint32_t x0, uint32_t x1)
{
    return x1 > x0 ? RowByteSum(row + 3 * size_t{x0}, 3 * size_t{x1 - x0}) : 0;
}
RowMoments MomentsBgr24(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold)
{
    return RowCentreMoments(row, x0, x1, Threshold16(threshold));
}
/// Whether pixels [x, end) may hold one that reaches `bound`: a plain byte
/// maximum, far cheaper than forming each pixel's brightness, rules out the
/// dark sky (see RowByteMax; a bound above 765 leaves nothing).
bool MayReach(const uint8_t* row, uint32_t x, uint32_t end, uint16_t bound)
{
    return RowByteMax(row + 3 * size_t{x}, 3 * size_t{end - x}) >= (uint32_t{bound} + 2) / 3;
}
/// Where each byte of a stretch of 8-bit colour pixels lies: 0xFFFF where a
/// pixel's first (blue) byte is, 0 elsewhere, and that pixel's column in the
/// stretch. A sum of the three bytes from every position, of which only those
/// at a pixel's first byte are kept, forms each pixel's brightness from plain
/// contiguous loads instead of every third byte, which vectorises far better.
struct StretchLanes {
    uint16_t first[3 * kBrightStretch];
    uint16_t column[3 * kBrightStretch];
};
constexpr StretchLanes MakeStretchLanes()
{
    StretchLanes lanes{};
    for (uint32_t i = 0; i < 3 * kBrightStretch; ++i) {
        lanes.first[i] = i % 3 == 0 ? 0xFFFF : 0;
        lanes.column[i] = static_cast<uint16_t>(i / 3);
    }
    return lanes;
}
constexpr StretchLanes kLanes = MakeStretchLanes();
// A stretch's count, columns and summed brightness fit in 16-bit lanes.
static_assert(kBrightStretch * 765 <= 0xFFFF && kBrightStretch * (kBrightStretch - 1) / 2 <= 0xFFFF);

/// How many sums of three bytes from a stretch of `pixels` (1 …
/// kBrightStretch) its kernels form. The sums that start a pixel stop at the
/// last pixel's first byte, so that nothing past the stretch is read; a
/// whole stretch with more of the area after it forms one sum for each of
/// its bytes, reading two bytes past it: a whole number of vectors, with no
/// loop for the rest (the sums that start no pixel count for nothing).
size_t StretchSums(uint32_t pixels, bool areaGoesOn)
{
    return pixels == kBrightStretch && areaGoesOn ? 3 * size_t{kBrightStretch} : 3 * size_t{pixels} - 2;
}

/// RowCentreMoments of `sums` sums from `p`, its columns counted from the
/// stretch's first. 16-bit lanes hold them: at most 64 pixels, and columns
/// summing to at most 2016.
[[gnu::always_inline]] inline RowMoments StretchMoments(const uint8_t* p, size_t sums, uint16_t bound)
{
    uint16_t count = 0, columns = 0;
    for (size_t i = 0; i < sums; ++i) {
        const auto v = static_cast<uint16_t>(p[i] + p[i + 1] + p[i + 2]);
        const auto hit = static_cast<uint16_t>((v >= bound ? 0xFFFF : 0) & kLanes.first[i]);
        count = static_cast<uint16_t>(count + (hit & 1));
        columns = static_cast<uint16_t>(columns + (hit & kLanes.column[i]));
    }
    return RowMoments{count, columns};
}

/// The summed brightness of the pixels of `sums` sums from `p` that reach
/// `bound`: at most 64 × 765, which fits in 16 bits.
[[gnu::always_inline]] inline uint16_t StretchSum(const uint8_t* p, size_t sums, uint16_t bound)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < sums; ++i) {
        const auto v = static_cast<uint16_t>(p[i] + p[i + 1] + p[i + 2]);
        const auto hit = static_cast<uint16_t>((v >= bound ? 0xFFFF : 0) & kLanes.first[i]);
        sum = static_cast<uint16_t>(sum + (v & hit));
    }
    return sum;
}

/// The stretch kernels of pixels [x, end) of an area that ends at `x1`; the
/// whole stretches' loops have a fixed length, which the compiler unrolls.
TESSAVO_VECTOR_CLONES
RowMoments StretchMomentsBgr24(const uint8_t* row, uint32_t x, uint32_t end, uint32_t x1, uint16_t bound)
{
    const uint8_t* p = row + 3 * size_t{x};
    if (StretchSums(end - x, end < x1) == 3 * kBrightStretch)
        return StretchMoments(p, 3 * kBrightStretch, bound);
    return StretchMoments(p, StretchSums(end - x, false), bound);
}
TESSAVO_VECTOR_CLONES
uint16_t StretchSumBgr24(const uint8_t* row, uint32_t x, uint32_t end, uint32_t x1, uint16_t bound)
{
    const uint8_t* p = row + 3 * size_t{x};
    if (StretchSums(end - x, end < x1) == 3 * kBrightStretch)
        return StretchSum(p, 3 * kBrightStretch, bound);
    return StretchSum(p, StretchSums(end - x, false), bound);
}

/// 8-bit colour keeps its own kernels, stretch by stretch. A stretch that
/// may reach the bound is summed at once: one whose pixels all stay below it
/// adds nothing all the same.
uint64_t SumAtBgr24(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold)
{
    const uint16_t bound = Threshold16(threshold);
    uint64_t total = 0;
    for (uint32_t x = x0; x < x1;) {
        const uint32_t end = x1 - x > kBrightStretch ? x + kBrightStretch : x1;
        if (MayReach(row, x, end, bound))
            total += StretchSumBgr24(row, x, end, x1, bound);
        x = end;
    }
    return total;
}
RowMoments BrightBgr24(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold)
{
    const uint16_t bound = Threshold16(threshold);
    RowMoments moments;
    for (uint32_t x = x0; x < x1;) {
        const uint32_t end = x1 - x > kBrightStretch ? x + kBrightStretch : x1;
        if (MayReach(row, x, end, bound)) {
            const RowMoments stretch = StretchMomentsBgr24(row, x, end, x1, bound);
            moments.count += stretch.count;
            moments.sumX += stretch.sumX + uint64_t{stretch.count} * x;
        }
        x = end;
    }
    return moments;
}
constexpr RowKernelSet kBgr24{MaxBgr24, SumBgr24, MomentsBgr24, SumAtBgr24, BrightBgr24};

}  // namespace

const RowKernelSet& RowKernelsFor(const PixelLayout& layout)
{
    const bool wide = layout.bytesPerSample == 2;
    if (layout.kind == SampleKind::Colour)
        return wide ? kColour48 : kBgr24;
    return wide ? kGrey16 : kGrey8;
}

}  // namespace tessavo
