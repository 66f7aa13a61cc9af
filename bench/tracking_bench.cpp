// Throughput of the per-frame analysis on a 1920 × 1080 frame, beside a plain
// memcpy of the same frame as this machine's reference: the whole-frame scans
// read each byte once and should come close to it. Then the frame-quality
// measure on a 300 × 300 crop: pass one, pass two and the plane alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/PackedDib.h"
#include "tracking/BrightSpot.h"
#include "tracking/Brightness.h"
#include "tracking/Crop.h"
#include "tracking/FrameSharpness.h"
#include "tracking/QualityPlane.h"
#include "tracking/ReferenceBuilder.h"
#include "tracking/ReferenceMatch.h"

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

// ---------------------------------------------------------------- quality

constexpr int kCrop = 300, kQualityFrame = 400;

/// The layouts the quality benchmarks run on, by the benchmark's argument.
PixelLayout QualityLayout(int64_t which)
{
    switch (which) {
    case 1: return PixelLayout::Of(SampleKind::Mono, 2, 16);
    case 2: return PixelLayout::Of(SampleKind::Mosaic, 1, 8);
    default: return PixelLayout::Bgr24();
    }
}

/// A 400 × 400 frame of `layout`: a banded disc 200 px across on a dark
/// sky, with noise, its centre moved by (dx, dy) px.
std::vector<uint8_t> QualityFrame(const PixelLayout& layout, double dx, double dy, uint32_t seed, DibView& view)
{
    const size_t stride = (size_t(kQualityFrame) * layout.bitCount() + 31) / 32 * 4;
    std::vector<uint8_t> bytes(stride * kQualityFrame);
    const double largest = (1u << layout.significantBits) - 1u;
    for (int y = 0; y < kQualityFrame; ++y)
        for (int x = 0; x < kQualityFrame; ++x)
            for (uint32_t c = 0; c < layout.samplesPerPixel(); ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double u = x - 200 - dx, v = y - 200 - dy, r = std::sqrt(u * u + v * v);
                const double disc = std::clamp(100.5 - r, 0.0, 1.0) * (0.8 + 0.2 * std::cos(v * 0.3 + 0.02 * u));
                const double value = std::clamp(0.03 + 0.7 * disc + ((seed >> 16) % 512) / 65536.0, 0.0, 1.0);
                const auto sample = uint16_t(std::lround(value * largest));
                uint8_t* p = &bytes[y * stride + (x * layout.samplesPerPixel() + c) * layout.bytesPerSample];
                std::memcpy(p, &sample, layout.bytesPerSample);
            }
    view = DibView{bytes.data(), kQualityFrame, kQualityFrame, stride, layout};
    return bytes;
}

constexpr CropWindow kQualityCrop{50, 50, 50 + kCrop, 50 + kCrop};

void BM_QualityPlane(benchmark::State& state)
{
    DibView frame;
    const auto bytes = QualityFrame(QualityLayout(state.range(0)), 0, 0, 1, frame);
    QualityPlane plane;
    for (auto _ : state) {
        FillQualityPlane(plane, frame, kQualityCrop);
        benchmark::DoNotOptimize(plane.values.data());
    }
}

/// Pass one of a frame: its plane and its sharpness.
void BM_QualityPassOne(benchmark::State& state)
{
    DibView frame;
    const auto bytes = QualityFrame(QualityLayout(state.range(0)), 0, 0, 1, frame);
    QualityPlane plane;
    QualityWorkspace workspace;
    for (auto _ : state) {
        FillQualityPlane(plane, frame, kQualityCrop);
        benchmark::DoNotOptimize(MeasureSharpness(plane, workspace));
    }
}

/// Pass two of a frame against a reference of three frames: its plane (the
/// sliding one for a mosaic), its D and the shift search.
void BM_QualityPassTwo(benchmark::State& state)
{
    const PixelLayout layout = QualityLayout(state.range(0));
    QualityWorkspace workspace;
    QualityPlane plane;
    ReferenceBuilder builder;
    const double shifts[3][2] = {{0, 0}, {0.4, -0.3}, {-0.6, 0.7}};
    for (const auto& shift : shifts) {
        DibView frame;
        const auto bytes = QualityFrame(layout, shift[0], shift[1], 7, frame);
        FillQualityPlane(plane, frame, kQualityCrop, MosaicLuminance::Sliding);
        builder.Add(plane, workspace);
    }
    const QualityReference reference = builder.Finish(workspace);
    DibView frame;
    const auto bytes = QualityFrame(layout, 1.3, 0.6, 3, frame);
    for (auto _ : state) {
        FillQualityPlane(plane, frame, kQualityCrop, MosaicLuminance::Sliding);
        benchmark::DoNotOptimize(MatchReference(plane, reference, workspace));
    }
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_MaxPixelBrightness);
BENCHMARK(BM_TotalBrightness);
BENCHMARK(BM_FindBrightSpot);
BENCHMARK(BM_FindBrightSpotInWindow);
BENCHMARK(BM_CutCrops)->Arg(0)->Arg(1)->ArgName("perChannel");
// Argument: 0 = 8-bit colour, 1 = 16-bit mono, 2 = 8-bit mosaic.
BENCHMARK(BM_QualityPlane)->DenseRange(0, 2)->ArgName("layout")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QualityPassOne)->DenseRange(0, 2)->ArgName("layout")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QualityPassTwo)->DenseRange(0, 2)->ArgName("layout")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
