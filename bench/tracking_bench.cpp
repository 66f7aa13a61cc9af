// Throughput of the per-frame analysis on a 1920 × 1080 frame, beside a plain
// memcpy of the same frame as this machine's reference: the whole-frame scans
// read each byte once and should come close to it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "frame/PackedDib.h"
#include "tracking/BrightSpot.h"
#include "tracking/Brightness.h"
#include "tracking/Crop.h"

namespace {

using namespace tessavo;

constexpr int kWidth = 1920, kHeight = 1080;

/// A dark frame with faint noise and a bright disc of radius 100 in the
/// middle: the analysis sees what a planetary frame shows it.
const PackedDib& Frame()
{
    static const PackedDib frame = [] {
        PackedDib f = AllocPackedDib(kWidth, kHeight, 24);
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = f.pixels() + size_t(y) * f.stride();
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int dx = x - kWidth / 2, dy = y - kHeight / 2;
                const bool disc = dx * dx + dy * dy < 100 * 100;
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = uint8_t(disc ? 200 + (seed >> (8 * c) & 15) : (seed >> (8 * c) & 15));
            }
        }
        return f;
    }();
    return frame;
}

void SetBytes(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerIteration));
}

void BM_Memcpy(benchmark::State& state)
{
    const PackedDib& frame = Frame();
    const size_t bytes = frame.header().biSizeImage;
    std::vector<uint8_t> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), frame.pixels(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void BM_MaxPixelBrightness(benchmark::State& state)
{
    const DibView frame = Frame().view();
    for (auto _ : state)
        benchmark::DoNotOptimize(MaxPixelBrightness(frame));
    SetBytes(state, Frame().header().biSizeImage);
}

void BM_TotalBrightness(benchmark::State& state)
{
    const DibView frame = Frame().view();
    for (auto _ : state)
        benchmark::DoNotOptimize(TotalBrightness(frame));
    SetBytes(state, Frame().header().biSizeImage);
}

const SpotSearchParams kParams{382, 40, 40, 60, 60};

void BM_FindBrightSpot(benchmark::State& state)
{
    const DibView frame = Frame().view();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindBrightSpot(frame, kParams));
    SetBytes(state, Frame().header().biSizeImage);
}

void BM_FindBrightSpotInWindow(benchmark::State& state)
{
    const DibView frame = Frame().view();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindBrightSpotInWindow(frame, kWidth / 2 - 10, kHeight / 2 - 10, kParams));
    SetBytes(state, size_t{60} * 60 * 3 + size_t{40} * 40 * 3);
}

void BM_CutCrops(benchmark::State& state)
{
    const DibView frame = Frame().view();
    const auto mode = state.range(0) ? ChannelMode::PerChannelMode : ChannelMode::ColourMode;
    const CropWindow rect{kWidth / 2 - 99, kHeight / 2 - 99, kWidth / 2 + 99, kHeight / 2 + 99};
    for (auto _ : state)
        benchmark::DoNotOptimize(CutCrops(frame, rect, mode, 200, 200));
    SetBytes(state, size_t{198} * 198 * 3);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_MaxPixelBrightness);
BENCHMARK(BM_TotalBrightness);
BENCHMARK(BM_FindBrightSpot);
BENCHMARK(BM_FindBrightSpotInWindow);
BENCHMARK(BM_CutCrops)->Arg(0)->Arg(1)->ArgName("perChannel");

}  // namespace

BENCHMARK_MAIN();
