// What the run report costs a run of 100 000 frames: building its series,
// drawing the page into memory, and writing it as PNG, SVG and PDF, each
// printed with its share of the 0.3 s the report may add to a run. Then the
// crop collector's cost per kept frame beside a plain copy of the same crop,
// the least a run that keeps crops could do.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "report/CropCollector.h"
#include "report/ReportRender.h"
#include "report/ReportSeries.h"

namespace {

using namespace tessavo;
using namespace tessavo::report;

constexpr uint32_t kFrames = 100000;
constexpr double kBudgetSeconds = 0.3;

/// A long run: the centre wanders, the seeing and a passing cloud move the
/// sums and the quality, one frame in 500 is damaged and one in 97 dropped.
const ReportFacts& LongRun()
{
    static const ReportFacts facts = [] {
        ReportFacts f;
        f.words.decimalPoint = std::string(1, '.');
        f.plot.dropFallFactor = 0.6f;
        f.input = {"night.ser", 640, 480, PixelLayout::Of(SampleKind::Mono, 2, 12), {}};
        uint32_t seed = 1;
        for (uint32_t i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (seed >> 8) / double(1 << 24);
            FrameRecord r;
            r.frameIndex = i;
            r.centerX = 320 + static_cast<int32_t>(20 * std::sin(i / 5000.0) + 4 * noise);
            r.centerY = 240 + static_cast<int32_t>(10 * std::cos(i / 7000.0) - 4 * noise);
            const double cloud = i > 40000 && i < 42000 ? 0.3 : 1.0;
            r.windowSum = static_cast<int64_t>(3e6 * cloud * (0.9 + 0.2 * noise));
            r.quality = 0.5 + 0.4 * noise * cloud;
            if (i % 500 == 7) {
                r = FrameRecord{};
                r.frameIndex = i;
                r.state = FrameState::Damaged;
                r.verdict = FrameVerdict::NotRead;
            } else if (i % 97 == 3 || cloud < 1) {
                r.marked = r.dropped = true;
                r.verdict = FrameVerdict::DroppedOnFall;
                r.quality.reset();
            } else if (noise < 0.25) {
                r.verdict = FrameVerdict::LeftOutByQuality;
            }
            f.outcome.frames.push_back(r);
            f.input.frameTimes.emplace_back(i, int64_t{i} * 100000);  // 100 frames a second
        }
        QualitySummary q;
        q.cutOff = 0.6;
        f.outcome.quality = q;
        return f;
    }();
    return facts;
}

void Report(benchmark::State& state)
{
    state.counters["of 0.3 s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Series(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildSeries(LongRun()));
    Report(state);
}

void BM_DrawIntoMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderReport(LongRun()));
    Report(state);
}

void BM_Write(benchmark::State& state, const char* name)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    for (auto _ : state)
        if (WriteReport(path, LongRun()))
            state.SkipWithError("cannot write");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    Report(state);
}

/// One kept 200 × 200 colour crop a frame.
struct Crop200 {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(200 * 200 * 3, 90);
    DibView view{bytes.data(), 200, 200, 600, PixelLayout::Bgr24(), false};
};

/// The collector on the crops of a run, their sharpness as the seeing gives
/// it (random from frame to frame), or, the worst case, rising through the
/// whole run so that every frame is a new sharpest.
void BM_CollectorPerKeptFrame(benchmark::State& state, bool rising)
{
    Crop200 crop;
    CropCollector collector;
    uint32_t i = 0;
    uint32_t seed = 7;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        collector.KeptCrop(i, crop.view, rising ? double(i) : double(seed >> 8));
        ++i;
    }
}

void BM_CopyOfTheCrop(benchmark::State& state)
{
    Crop200 crop;
    std::vector<uint8_t> copy(crop.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), crop.bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Series)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawIntoMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, png, "tessavo-report-bench.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, svg, "tessavo-report-bench.svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, pdf, "tessavo-report-bench.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CollectorPerKeptFrame, seeing, false)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CollectorPerKeptFrame, rising, true)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyOfTheCrop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
