// Throughput of reading and writing AVI files, the two ends of a run.
// The inputs are made once per process in the temporary folder: 640 × 480
// frames, uncompressed (read in place) and MJPEG (decoded and converted).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "video/avi/AviFrameSource.h"
#include "video/avi/CAVIFile.h"
#include "video/Media.h"
#include "video/images/PngDecoder.h"

#include <png.h>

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
    CAVIFile writer(path, 30, -1, -1, [&](const std::string&, int32_t) { return codec; });
    const PackedDib pictures[2] = {Picture(0), Picture(1)};
    for (int i = 0; i < kFrames; ++i)
        writer.AddFrame(pictures[i % 2], std::nullopt);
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

/// A 640 × 480 RGB PNG of a bright disc on a dark background with a little
/// noise, as a capture's frame saved to a picture looks.
std::vector<uint8_t> CapturePng()
{
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int dx = x - kWidth / 2, dy = y - kHeight / 2;
            const int base = dx * dx + dy * dy < 60 * 60 ? 200 : 12;
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * kWidth + x) * 3 + c] = uint8_t(base + c * 10 + ((noise >> (24 + 2 * c)) & 7));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

/// One PNG decoded to a frame: libpng (0), our own reader with libdeflate (1). The picture is
/// CapturePng's, or the file TESSAVO_BENCH_PNG names.
void BM_DecodePng(benchmark::State& state)
{
    std::vector<uint8_t> png = CapturePng();
    if (const char* path = std::getenv("TESSAVO_BENCH_PNG")) {
        std::ifstream in(path, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    PackedDib frame;
    for (auto _ : state) {
        if (state.range(0) == 0)
            DecodePngWithLibpng(png.data(), png.size(), frame);
        else if (!DecodePngWithLibdeflate(png.data(), png.size(), frame))
            state.SkipWithError("our own reader left the picture to libpng");
        benchmark::DoNotOptimize(frame.pixels());
    }
}
BENCHMARK(BM_DecodePng)->Arg(0)->Arg(1)->ArgName("libdeflate")->Unit(benchmark::kMicrosecond);

void BM_WriteRawCrops(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    PackedDib crop = AllocPackedDib(uint32_t(side), side, 24);
    const std::string path = (std::filesystem::temp_directory_path() / "tessavo-bench-out.avi").string();
    for (auto _ : state) {
        CAVIFile writer(path, 30);
        for (int i = 0; i < kFrames; ++i)
            writer.AddFrame(crop, std::nullopt);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteRawCrops)->Arg(40)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessavo

int main(int argc, char** argv)
{
    auto media = tessavo::MakeMediaBackend();  // quiets FFmpeg's log
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
