#include "tracking/ObjectMask.h"

#include <algorithm>
#include <cstring>

#include "frame/VectorClones.h"
#include "tracking/Percentiles.h"

namespace tessavo {
namespace {

/// `across` = `above` with every run of set bytes shrunk by `radius` at both
/// ends (runs of 2 radius or fewer vanish): the erosion along the row. The
/// runs are found by memchr, which is vectorised, rather than byte by byte.
void ErodeAlongRow(const uint8_t* above, uint8_t* across, int32_t width, int32_t radius)
{
    std::memset(across, 0, static_cast<size_t>(width));
    const uint8_t* end = above + width;
    for (const uint8_t* p = above; p < end;) {
        const auto* start = static_cast<const uint8_t*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
        if (!start)
            return;
        const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(end - start)));
        const uint8_t* stop = zero ? zero : end;
        if (stop - start > 2 * radius)
            std::memset(across + (start - above) + radius, 1, static_cast<size_t>(stop - start - 2 * radius));
        p = stop;
    }
}

TESSAVO_VECTOR_CLONES
uint32_t MarkAbove(const float* __restrict row, float level, uint8_t* __restrict above, size_t count)
{
    uint32_t over = 0;
    for (size_t x = 0; x < count; ++x) {
        above[x] = row[x] > level ? 1 : 0;
        over += above[x];
    }
    return over;
}

/// The run down each column, capped at `full`; eroded = the run is full.
TESSAVO_VECTOR_CLONES
void ErodeDown(const uint8_t* __restrict across, uint8_t* __restrict down, uint8_t* __restrict eroded,
               uint8_t full, size_t count)
{
    for (size_t x = 0; x < count; ++x) {
        const uint8_t next = static_cast<uint8_t>(std::min<uint32_t>(down[x] + 1u, full));
        down[x] = across[x] ? next : 0;
        eroded[x] = down[x] == full ? 1 : 0;
    }
}

}  // namespace

ObjectLevels SkyAndTop(const float* values, size_t count, MaskScratch& scratch)
{
    const PercentilePair levels = EstimatePercentiles(values, count, 0.05, 0.995, scratch.histogram);
    return ObjectLevels{static_cast<float>(levels.low), static_cast<float>(levels.high)};
}

void ThresholdAndErode(const float* g3, int32_t width, int32_t height, float level, int32_t radius,
                       MaskScratch& scratch, std::vector<MaskSpan>& spans)
{
    spans.clear();
    const auto count = static_cast<size_t>(width);
    scratch.above.resize(count);
    scratch.across.resize(count);
    scratch.eroded.resize(count);
    scratch.down.assign(count, 0);
    const auto full = static_cast<uint8_t>(2 * radius + 1);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t over = MarkAbove(g3 + static_cast<size_t>(y) * count, level, scratch.above.data(), count);
        if (over >= full)
            ErodeAlongRow(scratch.above.data(), scratch.across.data(), width, radius);
        else
            std::fill(scratch.across.begin(), scratch.across.end(), uint8_t{0});
        ErodeDown(scratch.across.data(), scratch.down.data(), scratch.eroded.data(), full, count);
        // A full run down a column ending at row y is centred on row y − radius.
        if (y >= 2 * radius)
            AppendRowSpans(scratch.eroded.data(), width, y - radius, spans);
    }
}

ObjectLevels FindObject(const float* g3, int32_t width, int32_t height, int32_t radius, MaskScratch& scratch,
                        std::vector<MaskSpan>& spans)
{
    const ObjectLevels levels = SkyAndTop(g3, static_cast<size_t>(width) * static_cast<size_t>(height), scratch);
    const float span = levels.top - levels.sky;
    ThresholdAndErode(g3, width, height, levels.sky + 0.25f * span, radius, scratch, spans);
    if (SpanPixels(spans) < 16)
        ThresholdAndErode(g3, width, height, levels.sky + 0.5f * span, 0, scratch, spans);
    return levels;
}

}  // namespace tessavo
