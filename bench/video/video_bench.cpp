// Throughput of reading and writing AVI files, the two ends of a run.
// The inputs are made once per process in the temporary folder: 640 × 480
// frames, uncompressed (read in place) and MJPEG (decoded and converted).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "video/AviFrameSource.h"
#include "video/CAVIFile.h"
#include "video/FfmpegMedia.h"

namespace tessavo {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kFrames = 300;

PackedDib Picture(int seed)
{
    PackedDib dib = AllocPackedDib(kWidth, kHeight, 24);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = dib.pixels() + size_t(y) * dib.stride();
        for (int32_t x = 0; x < 3 * kWidth; ++x)
            row[x] = uint8_t((x / 3 + 2 * y + seed * 7) & 0xFF) / 4;
    }
    return dib;
}

std::string MakeInput(const std::string& codec)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tessavo-bench-" + codec + ".avi")).string();
    if (std::filesystem::exists(path))
        return path;
    CAVIFile writer(path, -1, -1, [&](const std::string&, int32_t) { return codec; });
    const PackedDib pictures[2] = {Picture(0), Picture(1)};
    for (int i = 0; i < kFrames; ++i)
        writer.AddFrame(pictures[i % 2], 30, 24);
    return path;
}

/// Stands in for the analysis: reads every byte of the frame once.
uint64_t Touch(const DibView& v)
{
    uint64_t sum = 0;
    for (int32_t y = 0; y < v.height; ++y) {
        const uint8_t* row = v.row(y);
        for (int32_t x = 0; x < 3 * v.width; ++x)
            sum += row[x];
    }
    return sum;
}

void ReadAvi(benchmark::State& state, const std::string& codec)
{
    const std::string path = MakeInput(codec);
    for (auto _ : state) {
        AviFrameSource source(path, state.range(0) != 0);
        uint64_t sum = 0;
        for (uint32_t i = 0; i < source.frameCount(); ++i)
            sum += Touch(*source.readFrame(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ReadRawAvi(benchmark::State& state) { ReadAvi(state, "raw"); }
void BM_ReadMjpegAvi(benchmark::State& state) { ReadAvi(state, "mjpeg"); }
BENCHMARK(BM_ReadRawAvi)->Arg(0)->Arg(1)->ArgName("ahead")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMjpegAvi)->Arg(0)->Arg(1)->ArgName("ahead")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteRawCrops(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    PackedDib crop = AllocPackedDib(uint32_t(side), side, 24);
    const std::string path =
        (std::filesystem::temp_directory_path() / "tessavo-bench-out.avi").string();
    for (auto _ : state) {
        CAVIFile writer(path);
        for (int i = 0; i < kFrames; ++i)
            writer.AddFrame(crop, 30, 24);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteRawCrops)->Arg(40)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessavo

int main(int argc, char** argv)
{
    auto media = tessavo::MakeFfmpegMediaBackend();  // quiets FFmpeg's log
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
