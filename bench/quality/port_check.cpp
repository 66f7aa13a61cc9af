// The C++ seeing model (tools/sample) on a capture of crops exactly as
// sim.py makes one: each frame the crop itself, shifted by the series' crop
// residual, with noise indexed per crop pixel. Writes q.txt (quality, cloud
// kind, cloud factor per frame), f8.raw and f16.raw (the frames) into the
// current folder for compare_port.py. Built and run by port_check.sh.
//
//   port_check jupiter|crescent DIAMETER CROP FRAMES SEED WARP(0/1) BAYER(0/1)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample/Seeing.h"
#include "sample/SeeingFrames.h"

using namespace tessavo::sample;

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: port_check jupiter|crescent DIAMETER CROP FRAMES SEED WARP BAYER\n");
        return 2;
    }
    const PlanetKind kind = std::string(argv[1]) == "crescent" ? PlanetKind::Crescent : PlanetKind::Jupiter;
    const int crop = std::atoi(argv[3]), frames = std::atoi(argv[4]);
    const uint64_t seed = std::strtoull(argv[5], nullptr, 10);
    const bool warp = std::atoi(argv[6]) != 0, bayer = std::atoi(argv[7]) != 0;
    SeeingModel model({kind, std::atof(argv[2]), crop, seed, bayer ? 3 : 1});
    const auto series = SeeingSeries(frames, seed, warp, true);
    FILE* q = std::fopen("q.txt", "w");
    FILE* f8 = std::fopen("f8.raw", "wb");
    FILE* f16 = std::fopen("f16.raw", "wb");
    std::vector<double> planet[3];
    std::vector<uint8_t> out;
    for (int t = 0; t < frames; ++t) {
        const SeeingState& s = series[size_t(t)];
        std::fprintf(q, "%.12f %d %.6f\n", model.Next(s, s.offsetY, s.offsetX, planet), s.cloudKind, s.cloud);
        SampleFormat format;
        format.kind = bayer ? SampleFormat::Mosaic : SampleFormat::Mono;
        // The canvas's margin (32 px) falls outside the crop-sized frame.
        const SeeingPlacement placement{-32, -32, s.cloud, uint64_t(t)};
        for (int bits : {8, 16}) {
            format.bits = bits;
            SeeingSamples(planet, model.canvas(), placement, seed, crop, crop, format, out);
            std::fwrite(out.data(), 1, out.size(), bits == 8 ? f8 : f16);
        }
    }
    std::fclose(q);
    std::fclose(f8);
    std::fclose(f16);
    return 0;
}
