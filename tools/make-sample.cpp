// make-sample: writes a deterministic synthetic planetary capture, the kind
// of video Tessavo is for: a banded, limb-darkened disc on a dark sky,
// drifting slowly (or as told) with random-walk jitter (poor tracking and seeing), with
// sensor noise and a few frames dimmed by passing cloud. Beside it, a CSV of
// the true centre of every frame, to check the tracker against. An output
// ending in .ser is a SER capture instead, as planetary cameras write one:
// mono, a Bayer mosaic or colour, 8 to 16 bits a sample, every frame dated.
// An AVI is 24-bit colour unless told otherwise: 8-bit mono (Y800), 16-bit
// mono (Y16) or an 8-bit mosaic (BY8 for RGGB, the pattern's name for the
// others), uncompressed as camera programs write them.
//
// Same options, same bytes, on every machine: the scene is drawn with
// integer arithmetic only (sample/Fixed.h), from a fixed-seed generator of
// our own, and written byte by byte by writers of this tool's own
// (sample/AviOut, sample/SerOut), not by the project's: a fault of theirs
// must not hide in the samples the tests read. The options given as decimals
// are turned into fixed point once, by scaling by a power of two and
// rounding, which is exact.
//
// With --seeing, the planet is instead one with surface detail (banded like
// Jupiter, or a cratered crescent) seen through moving air: every frame
// blurred and warped by its own seeing, some dimmed by thin or thick cloud
// (sample/Seeing; the model is docs/quality.md, section 3). Its truth CSV
// then also gives each frame's true quality. That drawing is in floating
// point: the same bytes on one machine, and on others up to the rounding of
// their maths library. Without --seeing the output stays as it always was.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample/AviOut.h"
#include "sample/Render.h"
#include "sample/Scene.h"
#include "sample/Seeing.h"
#include "sample/SeeingFrames.h"
#include "sample/SerOut.h"

namespace {

using namespace tessavo::sample;

struct SampleOptions {
    int width = 640;
    int height = 480;
    int frames = 300;
    uint64_t seed = 1;
    int fps = 30;
    std::string output = "sample.avi";
    std::string truth;                     // default: OUTPUT without .avi + "_truth.csv"
    double diameter = 0;                   // pixels; 0: a quarter of the smaller side
    std::optional<double> driftDirection;  // degrees, 0 = right, 90 = up
    std::optional<double> driftSpeed;      // pixels per frame
    std::string colour = "rgb";            // mono, rggb, grbg, gbrg, bggr or rgb
    int bits = 8;                          // significant bits of a sample, 1 … 16 (AVI: 8, or 16 for mono)
    std::string seeing = "none";           // none, blur or full
    std::string planet = "jupiter";        // with seeing: jupiter or crescent
    bool noClouds = false;
};

/// The largest planet the seeing model draws: its canvas (1.3 diameters and
/// 64 px, to a power of two) stays at 512 px, its scene at 1536² samples.
constexpr double kLargestSeeingDiameter = 340;

const char* const kPatterns[] = {"rggb", "grbg", "gbrg", "bggr"};

/// The FourCC of an AVI of `options`' samples; empty for 24-bit colour.
std::string CameraFourCc(const SampleOptions& options)
{
    if (options.colour == "rgb" && options.bits == 8)
        return "";
    if (options.colour == "mono" && (options.bits == 8 || options.bits == 16))
        return options.bits == 8 ? "Y800" : "Y16 ";
    if (options.bits == 8) {
        // BY8 does not name its pattern; readers take it for RGGB.
        if (options.colour == "rggb")
            return "BY8 ";
        if (options.colour == "grbg")
            return "GRBG";
        if (options.colour == "gbrg")
            return "GBRG";
        if (options.colour == "bggr")
            return "BGGR";
    }
    throw std::runtime_error(
        "an AVI holds 8-bit rgb or mono, 16-bit mono or an 8-bit mosaic (--bits 8 or 16), not " +
        std::to_string(options.bits) + "-bit " + options.colour);
}

/// The samples of `options`, and the SER colour ID that names them.
SampleFormat FormatOf(const SampleOptions& options, int32_t& serColourId)
{
    SampleFormat format;
    format.bits = options.bits;
    if (options.colour == "mono") {
        format.kind = SampleFormat::Mono;
        serColourId = 0;
        return format;
    }
    if (options.colour == "rgb") {
        format.kind = SampleFormat::Colour;
        serColourId = 101;  // BGR: the samples' order
        return format;
    }
    for (int i = 0; i < 4; ++i)
        if (options.colour == kPatterns[i]) {
            format.kind = SampleFormat::Mosaic;
            format.redColumn = i & 1;
            format.redRow = i >> 1;
            serColourId = 8 + i;
            return format;
        }
    throw std::runtime_error("--colour: mono, rggb, grbg, gbrg, bggr or rgb, not '" + options.colour + "'");
}

/// `value` in Q16, rounded: exact, since the scaling is by a power of two.
int64_t ToQ16(double value) { return int64_t(std::llround(value * 65536.0)); }

SceneSettings SceneOf(const SampleOptions& options)
{
    SceneSettings scene;
    scene.width = options.width;
    scene.height = options.height;
    scene.frames = options.frames;
    // Beyond a million pixels the disc covers any frame.
    scene.diameterQ16 = ToQ16(std::min(options.diameter, 1048576.0));
    if (options.driftDirection)
        scene.driftDirectionQ16 = ToQ16(std::fmod(*options.driftDirection, 360.0));  // fmod is exact
    if (options.driftSpeed)
        scene.driftSpeedQ16 = ToQ16(std::clamp(*options.driftSpeed, -16384.0, 16384.0));
    return scene;
}

/// A Q8 position as the truth CSV gives it: to hundredths, no trailing zeros.
std::string Hundredths(int64_t q8)
{
    const int64_t h = FloorDiv(q8 * 100 + 128, 256);
    const int64_t a = h < 0 ? -h : h;
    std::string text = (h < 0 ? "-" : "") + std::to_string(a / 100);
    if (a % 100 != 0) {
        text += '.' + std::to_string(a % 100 / 10);
        if (a % 10 != 0)
            text += std::to_string(a % 10);
    }
    return text;
}

bool EndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// The rows of `picture` as a 24-bit BI_RGB frame holds them: from the
/// bottom, each padded to 4 bytes.
void ToBgrRows(const Picture& picture, std::vector<uint8_t>& out, size_t frameBytes)
{
    const size_t rowBytes = 3 * size_t(picture.width);
    const size_t stride = frameBytes / size_t(picture.height);
    out.assign(frameBytes, 0);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.row(y), rowBytes, out.begin() + std::ptrdiff_t(size_t(y) * stride));
}

/// The capture's writer: SER or AVI, written under a temporary name and
/// renamed once complete, so that an interrupted run never leaves a short
/// sample that later runs take as finished.
struct Outputs {
    std::string partial;
    std::string fourcc;  ///< the AVI's; empty for 24-bit colour and for SER
    SampleFormat format;
    std::optional<SerOut> ser;
    std::optional<AviOut> avi;
    std::ofstream truth;
    std::string truthPath;

    /// Adds frame `index`'s samples (top row first, as ToSamples lays them).
    void Add(int index, const SampleOptions& options, const std::vector<uint8_t>& samples)
    {
        // A fixed date, so that the same options give the same bytes; frames
        // 1/fps apart from 2024-01-01 00:00 UTC.
        constexpr int64_t kStart = 638396640000000000;
        if (ser)
            ser->Add(samples, kStart + int64_t(index) * 10000000 / options.fps);
        else
            avi->Add(samples.data());
    }
};

void Validate(const SampleOptions& options)
{
    if (options.width < 16 || options.height < 16 || options.frames < 1 || options.fps <= 0)
        throw std::runtime_error(
            "the sample must be at least 16 × 16 pixels, with at least one frame and fps > 0");
    if (options.width > 65535 || options.height > 65535)
        throw std::runtime_error("the sample must be at most 65535 × 65535 pixels");
    if (!(options.diameter >= 0) || (options.driftSpeed && !std::isfinite(*options.driftSpeed)) ||
        (options.driftDirection && !std::isfinite(*options.driftDirection)))
        throw std::runtime_error(
            "the diameter must be 0 or more, and the drift's direction and speed finite numbers");
    if (options.seeing != "none" && options.seeing != "blur" && options.seeing != "full")
        throw std::runtime_error("--seeing: none, blur or full, not '" + options.seeing + "'");
    if (options.planet != "jupiter" && options.planet != "crescent")
        throw std::runtime_error("--planet: jupiter or crescent, not '" + options.planet + "'");
    if (options.seeing == "none" && options.planet != "jupiter")
        throw std::runtime_error("--planet needs --seeing blur or full");
}

void Open(const SampleOptions& options, Outputs& outputs)
{
    const std::string& out = options.output;
    const bool ser = EndsWith(out, ".ser");
    if (ser && (options.bits < 1 || options.bits > 16))
        throw std::runtime_error("--bits: a SER sample has 1 to 16 bits");
    outputs.fourcc = ser ? "" : CameraFourCc(options);
    int32_t serColourId = 0;
    outputs.format = FormatOf(options, serColourId);
    outputs.truthPath = options.truth;
    if (outputs.truthPath.empty())
        outputs.truthPath = (EndsWith(out, ".avi") || ser ? out.substr(0, out.size() - 4) : out) + "_truth.csv";
    outputs.truth.open(outputs.truthPath);
    if (!outputs.truth)
        throw std::runtime_error("cannot create '" + outputs.truthPath + "'");
    outputs.partial = out + ".part";
    constexpr int64_t kStart = 638396640000000000;
    if (ser)
        outputs.ser.emplace(outputs.partial,
                            SerFormat{serColourId, options.width, options.height, options.bits, "make-sample",
                                      "synthetic", "", kStart},
                            options.frames);
    else
        outputs.avi.emplace(outputs.partial,
                            AviFormat{outputs.fourcc,
                                      outputs.fourcc.empty()     ? 24
                                      : outputs.fourcc == "Y16 " ? 16
                                                                 : 8,
                                      options.width, options.height, options.fps},
                            options.frames);
}

/// The plain sample: a banded disc drawn in integers.
void WritePlainFrames(const SampleOptions& options, Outputs& outputs)
{
    outputs.truth << "frame,centerX,centerY,clouded\n";
    Scene scene(SceneOf(options));
    Random random(options.seed);
    Random lowBits(options.seed ^ 0x5E5E5E5Eu);  // apart, so the path is the AVI sample's
    Picture picture{options.width, options.height,
                    std::vector<uint8_t>(size_t(options.width) * size_t(options.height) * 3)};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < options.frames; ++i) {
        FrameTruth frame = scene.Next(random);
        if (options.noClouds) {
            frame.clouded = false;
            frame.lightQ8 = 256;
        }
        const Disc disc = DiscOf(frame, scene.radiusQ16());
        RenderFrame(picture, disc, random);
        if (outputs.avi && outputs.fourcc.empty())
            ToBgrRows(picture, bytes, outputs.avi->frameBytes());
        else
            ToSamples(picture, outputs.format, lowBits, bytes);
        outputs.Add(i, options, bytes);
        outputs.truth << i << ',' << Hundredths(disc.centreXQ8) << ',' << Hundredths(disc.centreYQ8) << ','
                      << (frame.clouded ? 1 : 0) << '\n';
    }
}

/// `value` with `decimals` digits after the point.
std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

/// The seeing model's crop for a planet of `diameter` px: 1.3 diameters and
/// the model's 64 px of margin, to a power of two, less the margin.
int SeeingCrop(double diameter)
{
    int canvas = 64;
    while (canvas < int(std::ceil(1.3 * diameter)) + 64)
        canvas *= 2;
    return canvas - 64;
}

/// The planet with surface detail through moving air, on the plain sample's
/// path. The model's whole canvas goes into the frame, its margin too, so
/// that the halo's light fades into the sky with no edge.
void WriteSeeingFrames(const SampleOptions& options, Outputs& outputs)
{
    outputs.truth << "frame,centerX,centerY,clouded,quality,cloudFactor\n";
    Scene scene(SceneOf(options));
    Random random(options.seed);  // the path only
    const double diameter = 2.0 * double(scene.radiusQ16()) / double(kOneQ16);
    if (!(diameter >= 8 && diameter <= kLargestSeeingDiameter))
        throw std::runtime_error("with --seeing the planet's diameter must be 8 to " +
                                 std::to_string(int(kLargestSeeingDiameter)) + " pixels");
    const int crop = SeeingCrop(diameter);
    const bool mono = outputs.format.kind == SampleFormat::Mono;
    SeeingModel model(SeeingSettings{options.planet == "crescent" ? PlanetKind::Crescent : PlanetKind::Jupiter,
                                     diameter, crop, options.seed, mono ? 1 : 3});
    const std::vector<SeeingState> series =
        SeeingSeries(options.frames, options.seed, options.seeing == "full", !options.noClouds);
    const SampleFormat format = outputs.avi && outputs.fourcc.empty() ? SampleFormat{} : outputs.format;
    std::vector<double> planet[3];
    std::vector<uint8_t> samples, bytes;
    Picture picture{options.width, options.height, {}};
    for (int i = 0; i < options.frames; ++i) {
        const Disc disc = DiscOf(scene.Next(random), scene.radiusQ16());
        // The crop's centre lands on the true centre: the whole pixels by
        // placing it, the rest by shifting the light.
        const double middle = (model.canvas() - 1) / 2.0;
        const double x = double(disc.centreXQ8) / 256.0 - middle;
        const double y = double(options.height - 1) - double(disc.centreYQ8) / 256.0 - middle;
        SeeingPlacement placement{int(std::floor(x + 0.5)), int(std::floor(y + 0.5)), series[size_t(i)].cloud,
                                  uint64_t(i)};
        const double quality = model.Next(series[size_t(i)], y - placement.top, x - placement.left, planet);
        SeeingSamples(planet, model.canvas(), placement, options.seed, options.width, options.height, format,
                      samples);
        if (outputs.avi && outputs.fourcc.empty()) {
            // A 24-bit AVI's rows go from the bottom.
            picture.bgr.resize(samples.size());
            const size_t rowBytes = 3 * size_t(options.width);
            for (int r = 0; r < options.height; ++r)
                std::copy_n(samples.begin() + std::ptrdiff_t(size_t(r) * rowBytes), rowBytes,
                            picture.row(options.height - 1 - r));
            ToBgrRows(picture, bytes, outputs.avi->frameBytes());
            outputs.Add(i, options, bytes);
        } else {
            outputs.Add(i, options, samples);
        }
        outputs.truth << i << ',' << Hundredths(disc.centreXQ8) << ',' << Hundredths(disc.centreYQ8) << ','
                      << (series[size_t(i)].cloudKind != 0 ? 1 : 0) << ',' << Fixed(quality, 6) << ','
                      << Fixed(series[size_t(i)].cloud, 4) << '\n';
    }
}

int Run(const SampleOptions& options)
{
    Validate(options);
    Outputs outputs;
    Open(options, outputs);
    if (options.seeing == "none")
        WritePlainFrames(options, outputs);
    else
        WriteSeeingFrames(options, outputs);
    if (outputs.ser)
        outputs.ser->Finish();
    else
        outputs.avi->Finish();
    outputs.truth.close();
    if (!outputs.truth)
        throw std::runtime_error("writing '" + outputs.truthPath + "' failed");
    const std::string& out = options.output;
    std::error_code renameError;
    std::filesystem::rename(outputs.partial, out, renameError);
    if (renameError)
        throw std::runtime_error("renaming '" + outputs.partial + "' to '" + out +
                                 "' failed: " + renameError.message());
    std::cout << out << ": " << options.frames << " frames of " << options.width << " × " << options.height << "\n"
              << outputs.truthPath << ": the true centres (rows from the bottom)"
              << (options.seeing == "none" ? "" : " and each frame's quality") << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    SampleOptions options;
    CLI::App app{"Writes a synthetic planetary capture (uncompressed AVI, or SER) and its true centres (CSV).",
                 "make-sample"};
    app.add_option("-o,--output", options.output, "the AVI to write; a name ending in .ser writes SER")
        ->capture_default_str();
    app.add_option("--truth", options.truth,
                   "the CSV of true centres; default: OUTPUT without .avi or .ser + _truth.csv");
    app.add_option("--colour", options.colour,
                   "mono, rggb, grbg, gbrg, bggr (a Bayer mosaic) or rgb; an AVI of a mosaic is BY8 for rggb, "
                   "the pattern's FourCC for the others")
        ->capture_default_str();
    app.add_option(
           "--bits", options.bits,
           "significant bits of a sample, 1 to 16 (above 8: 16-bit samples); an AVI: 8, or 16 for mono (Y16)")
        ->capture_default_str();
    app.add_option("--width", options.width, "frame width")->capture_default_str();
    app.add_option("--height", options.height, "frame height")->capture_default_str();
    app.add_option("--frames", options.frames, "frame count")->capture_default_str();
    app.add_option("--fps", options.fps, "frames per second")->capture_default_str();
    app.add_option("--seed", options.seed, "seed of the path, the clouds and the noise")->capture_default_str();
    app.add_option("--diameter", options.diameter,
                   "the planet's diameter in pixels; default: a quarter of the smaller side");
    app.add_option("--drift-direction", options.driftDirection,
                   "where the planet drifts, in degrees: 0 right, 90 up, 180 left, 270 down (rows from the "
                   "bottom, as in the truth CSV); default: a little above the right");
    app.add_option("--drift-speed", options.driftSpeed,
                   "how fast the planet drifts, in pixels per frame; default: a fifth of the width over the "
                   "whole capture");
    app.add_option("--seeing", options.seeing,
                   "none: the plain banded disc; blur: a planet with surface detail, every frame blurred by its "
                   "own seeing; full: blurred and warped; the truth CSV then gives each frame's quality")
        ->capture_default_str();
    app.add_option("--planet", options.planet, "with --seeing: jupiter (banded) or crescent (a cratered crescent)")
        ->capture_default_str();
    app.add_flag("--no-clouds", options.noClouds, "no frame dimmed by cloud");
    CLI11_PARSE(app, argc, argv);
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "make-sample: " << error.what() << '\n';
        return 1;
    }
}
