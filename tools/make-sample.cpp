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
// Same options, same bytes: the noise and the path come from a fixed-seed
// generator of our own, not from a library distribution.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "frame/PackedDib.h"
#include "video/Media.h"
#include "video/ser/SerWriter.h"

namespace {

/// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// Uniform in [0, 1).
    double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
    /// Roughly normal with standard deviation 1 (sum of four uniforms).
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0); }

private:
    uint64_t state_;
};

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
};

/// An uncompressed AVI of a camera's own samples, frames top row first with
/// unpadded rows, written as it goes; Finish adds idx1 and the sizes. The
/// FFmpeg writer knows no FourCC for these layouts.
class CameraAviWriter {
public:
    CameraAviWriter(const std::string& path, const char* fourcc, int bitCount, int width, int height, int fps)
        : file_(path, std::ios::binary), frameBytes_(uint32_t(width) * uint32_t(height) * uint32_t(bitCount) / 8)
    {
        if (!file_)
            throw std::runtime_error("cannot create '" + path + "'");
        Tag("RIFF"), Put32(0), Tag("AVI ");
        Tag("LIST"), Put32(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40), Tag("hdrl");
        Tag("avih"), Put32(56);
        for (uint32_t v : {uint32_t(1000000 / fps), 0u, 0u, 0x10u /* has idx1 */, 0u, 0u, 1u, frameBytes_,
                           uint32_t(width), uint32_t(height), 0u, 0u, 0u, 0u})
            Put32(v);
        Tag("LIST"), Put32(4 + 8 + 56 + 8 + 40), Tag("strl");
        Tag("strh"), Put32(56), Tag("vids"), Tag(fourcc);
        for (uint32_t v : {0u, 0u, 0u, 1u, uint32_t(fps), 0u, 0u, frameBytes_, 0xFFFFFFFFu, 0u})
            Put32(v);
        Put16(0), Put16(0), Put16(uint32_t(width)), Put16(uint32_t(height));
        Tag("strf"), Put32(40), Put32(40), Put32(uint32_t(width)), Put32(uint32_t(height)), Put16(1),
            Put16(uint32_t(bitCount));
        Tag(fourcc), Put32(frameBytes_), Put32(0), Put32(0), Put32(0), Put32(0);
        Tag("LIST"), Put32(0), Tag("movi");
        moviAt_ = uint32_t(file_.tellp()) - 4;
    }
    /// One frame: `rows` rows of `rowBytes` bytes, the top row first.
    void Add(const std::vector<const uint8_t*>& rows, size_t rowBytes)
    {
        offsets_.push_back(uint32_t(file_.tellp()) - moviAt_);
        Tag("00db"), Put32(frameBytes_);
        for (const uint8_t* row : rows)
            file_.write(reinterpret_cast<const char*>(row), std::streamsize(rowBytes));
        if (!file_)
            throw std::runtime_error("writing a frame failed");
    }
    void Finish()
    {
        const auto moviEnd = uint32_t(file_.tellp());
        Tag("idx1"), Put32(uint32_t(16 * offsets_.size()));
        for (uint32_t offset : offsets_)
            Tag("00db"), Put32(0x10 /* key frame */), Put32(offset), Put32(frameBytes_);
        const auto end = uint32_t(file_.tellp());
        const auto frames = uint32_t(offsets_.size());
        Patch(4, end - 8);
        Patch(12 + 8 + 4 + 8 + 16, frames);                // avih: total frames
        Patch(12 + 8 + 4 + 8 + 56 + 12 + 8 + 32, frames);  // strh: length
        Patch(moviAt_ - 4, moviEnd - moviAt_);
        file_.close();
        if (!file_)
            throw std::runtime_error("completing the AVI failed");
    }

private:
    void Put(uint32_t v, int n)
    {
        for (int k = 0; k < n; ++k)
            file_.put(char(uint8_t(v >> (8 * k))));
    }
    void Put16(uint32_t v) { Put(v, 2); }
    void Put32(uint32_t v) { Put(v, 4); }
    void Tag(const char* tag) { file_.write(tag, 4); }
    void Patch(uint32_t at, uint32_t v)
    {
        const auto back = file_.tellp();
        file_.seekp(at);
        Put32(v);
        file_.seekp(back);
    }

    std::ofstream file_;
    uint32_t frameBytes_;
    uint32_t moviAt_ = 0;  ///< where "movi" stands: idx1's offsets count from it
    std::vector<uint32_t> offsets_;
};

/// The FourCC of an AVI of `options`' samples; nullptr for 24-bit colour,
/// which the FFmpeg writer writes.
const char* CameraFourCc(const SampleOptions& options)
{
    if (options.colour == "rgb" && options.bits == 8)
        return nullptr;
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

/// The SER frame's samples from the rendered 24-bit frame: mono the mean of
/// the channels, a mosaic the channel of each pixel's filter, colour all
/// three; each scaled from 8 bits to `bits`, the bits below filled with
/// noise as a deeper sensor gives.
void ToSerSamples(const tessavo::PackedDib& rendered, tessavo::PackedDib& out, int bits, Random& random)
{
    using namespace tessavo;
    const PixelLayout& layout = out.layout();
    const uint32_t largest = (1u << bits) - 1;
    const int height = rendered.height();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rendered.pixels() + size_t(y) * rendered.stride();
        uint8_t* row = out.pixels() + size_t(y) * out.stride();
        const int upright = height - 1 - y;
        for (int x = 0; x < rendered.width(); ++x) {
            const uint8_t* bgr = in + 3 * size_t(x);
            uint32_t samples[3] = {bgr[0], bgr[1], bgr[2]};
            if (layout.kind == SampleKind::Mono) {
                samples[0] = (uint32_t{bgr[0]} + bgr[1] + bgr[2]) / 3;
            } else if (layout.kind == SampleKind::Mosaic) {
                // Red's place in the 2 × 2 cell: bit 0 its column, bit 1 its row.
                const auto red = static_cast<unsigned>(layout.pattern);
                const unsigned cx = unsigned(x) & 1, cy = unsigned(upright) & 1;
                const bool isRed = cx == (red & 1) && cy == (red >> 1);
                const bool isBlue = cx != (red & 1) && cy != (red >> 1);
                samples[0] = bgr[isRed ? 2 : isBlue ? 0 : 1];
            }
            for (uint32_t c = 0; c < layout.samplesPerPixel(); ++c) {
                uint32_t v = samples[c] * largest / 255;
                if (bits > 8)
                    v = std::min(largest, v + uint32_t(random.Next() % (1u << (bits - 8))));
                const size_t at = size_t(x) * layout.samplesPerPixel() + c;
                if (layout.bytesPerSample == 2) {
                    row[2 * at] = uint8_t(v);
                    row[2 * at + 1] = uint8_t(v >> 8);
                } else {
                    row[at] = uint8_t(v);
                }
            }
        }
    }
}

tessavo::PixelLayout SerLayout(const SampleOptions& options)
{
    using namespace tessavo;
    const auto bytes = uint8_t(options.bits > 8 ? 2 : 1);
    const auto bits = uint8_t(options.bits);
    if (options.colour == "mono")
        return PixelLayout::Of(SampleKind::Mono, bytes, bits);
    if (options.colour == "rgb")
        return PixelLayout::Of(SampleKind::Colour, bytes, bits);
    const char* patterns[] = {"rggb", "grbg", "gbrg", "bggr"};
    for (int i = 0; i < 4; ++i)
        if (options.colour == patterns[i])
            return PixelLayout::Of(SampleKind::Mosaic, bytes, bits, static_cast<MosaicPattern>(i));
    throw std::runtime_error("--colour: mono, rggb, grbg, gbrg, bggr or rgb, not '" + options.colour + "'");
}

/// Where the planet is in each frame: a slow drift plus a jitter that wanders
/// but is pulled back, as a poorly guided mount under turbulent air does.
struct Path {
    double x, y;
    double driftX, driftY;
    double jitterX = 0, jitterY = 0;

    void Step(Random& random)
    {
        x += driftX;
        y += driftY;
        jitterX = 0.85 * jitterX + 1.2 * random.Normal();
        jitterY = 0.85 * jitterY + 1.2 * random.Normal();
    }
    double CentreX() const { return x + jitterX; }
    double CentreY() const { return y + jitterY; }
};

/// Colour of the disc at (dx, dy) from its centre, radius r, before cloud.
void PlanetColour(double dx, double dy, double radius, double rgb[3])
{
    const double rr = (dx * dx + dy * dy) / (radius * radius);
    const double mu = std::sqrt(std::max(0.0, 1.0 - rr));
    const double limb = 1.0 - 0.55 * (1.0 - mu);  // limb darkening
    const double latitude = dy / radius;
    const double band = 0.80 + 0.20 * std::cos(latitude * 11.0) * std::cos(latitude * 3.0);
    const double base[3] = {235.0, 205.0, 165.0};  // red, green, blue
    for (int c = 0; c < 3; ++c)
        rgb[c] = base[c] * limb * band;
}

void RenderFrame(tessavo::PackedDib& frame, double cx, double cy, double radius, double light, Random& random)
{
    const int width = frame.width(), height = frame.height();
    const int x0 = std::max(0, int(cx - radius - 2)), x1 = std::min(width, int(cx + radius + 3));
    const int y0 = std::max(0, int(cy - radius - 2)), y1 = std::min(height, int(cy + radius + 3));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.pixels() + size_t(y) * frame.stride();
        for (int x = 0; x < width; ++x) {
            double rgb[3] = {6.0, 6.0, 8.0};  // dark sky
            if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                const double dx = x - cx, dy = y - cy;
                const double coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
                if (coverage > 0) {
                    double planet[3];
                    PlanetColour(dx, dy, radius, planet);
                    for (int c = 0; c < 3; ++c)
                        rgb[c] += coverage * planet[c] * light;
                }
            }
            // Sensor noise: one random number gives the three channels.
            const uint64_t bits = random.Next();
            for (int c = 0; c < 3; ++c) {
                const int noise = int((bits >> (16 * c)) & 0xF) + int((bits >> (16 * c + 8)) & 0xF) - 15;
                const int value = int(std::lround(rgb[c])) + noise / 3;
                row[3 * x + 2 - c] = uint8_t(std::clamp(value, 0, 255));  // stored B, G, R
            }
        }
    }
}

int Run(const SampleOptions& options)
{
    using namespace tessavo;
    if (options.width < 16 || options.height < 16 || options.frames < 1 || options.fps <= 0)
        throw std::runtime_error(
            "the sample must be at least 16 × 16 pixels, with at least one frame and fps > 0");
    if (!(options.diameter >= 0) || (options.driftSpeed && !std::isfinite(*options.driftSpeed)) ||
        (options.driftDirection && !std::isfinite(*options.driftDirection)))
        throw std::runtime_error(
            "the diameter must be 0 or more, and the drift's direction and speed finite numbers");
    const std::string& out = options.output;
    const bool ser = out.size() > 4 && out.compare(out.size() - 4, 4, ".ser") == 0;
    if (ser && (options.bits < 1 || options.bits > 16))
        throw std::runtime_error("--bits: a SER sample has 1 to 16 bits");
    const char* fourcc = ser ? nullptr : CameraFourCc(options);
    std::string truthPath = options.truth;
    if (truthPath.empty()) {
        const bool avi = out.size() > 4 && out.compare(out.size() - 4, 4, ".avi") == 0;
        truthPath = (avi || ser ? out.substr(0, out.size() - 4) : out) + "_truth.csv";
    }
    std::ofstream truth(truthPath);
    if (!truth)
        throw std::runtime_error("cannot create '" + truthPath + "'");
    truth << "frame,centerX,centerY,clouded\n";

    std::unique_ptr<MediaBackend> media = MakeMediaBackend();
    // Written under a temporary name and renamed once complete, so that an
    // interrupted run never leaves a short sample that later runs take as
    // finished.
    const std::string partial = options.output + ".part";
    std::unique_ptr<FrameWriter> writer;
    std::optional<CameraAviWriter> cameraAvi;
    PackedDib samples;
    Random lowBits(options.seed ^ 0x5E5E5E5Eu);  // apart, so the path is the AVI sample's
    // A fixed date, so that the same options give the same bytes; frames
    // 1/fps apart from 2024-01-01 00:00 UTC.
    constexpr int64_t kStart = 638396640000000000;
    if (ser || fourcc) {
        if (ser)
            writer =
                std::make_unique<SerWriter>(partial, CaptureFacts{"make-sample", "synthetic", "", kStart, kStart});
        else
            cameraAvi.emplace(partial, fourcc, options.bits == 16 ? 16 : 8, options.width, options.height,
                              options.fps);
        const PixelLayout layout = SerLayout(options);
        samples = AllocPackedDib(uint32_t(options.width), options.height, layout.bitCount());
        if (samples.empty())
            throw std::runtime_error("no memory for a frame");
        samples.setLayout(layout);
    } else {
        writer = media->CreateWriter(
            partial, [](const std::string&, int32_t) { return std::string("raw"); },
            OutputOptions{{}, false, options.fps});
    }

    Random random(options.seed);
    const double radius =
        (options.diameter > 0 ? options.diameter : std::min(options.width, options.height) / 4.0) / 2;
    // Start left of and below the middle and, unless told otherwise, drift
    // across a fifth of the picture over the whole capture.
    Path path{options.width * 0.42, options.height * 0.45, options.width * 0.2 / std::max(options.frames, 1),
              options.height * 0.1 / std::max(options.frames, 1)};
    if (options.driftDirection || options.driftSpeed) {
        const double speed = options.driftSpeed.value_or(std::hypot(path.driftX, path.driftY));
        const double angle = options.driftDirection.value_or(std::atan2(path.driftY, path.driftX) * 180 / M_PI);
        path.driftX = speed * std::cos(angle * M_PI / 180);
        path.driftY = speed * std::sin(angle * M_PI / 180);
    }
    PackedDib frame = AllocPackedDib(uint32_t(options.width), options.height, 24);
    if (frame.empty())
        throw std::runtime_error("no memory for a frame of " + std::to_string(options.width) + " × " +
                                 std::to_string(options.height));
    for (int i = 0; i < options.frames; ++i) {
        path.Step(random);
        // About one frame in twenty-five passes behind a cloud.
        const bool clouded = random.Uniform() < 0.04 && i > 0;
        const double light = clouded ? 0.3 : 1.0;
        const double cx = path.CentreX(), cy = path.CentreY();
        RenderFrame(frame, cx, cy, radius, light, random);
        if (ser || cameraAvi)
            ToSerSamples(frame, samples, options.bits, lowBits);
        if (cameraAvi) {
            std::vector<const uint8_t*> rows;
            for (int y = options.height - 1; y >= 0; --y)
                rows.push_back(samples.pixels() + size_t(y) * samples.stride());
            cameraAvi->Add(rows, size_t(options.width) * samples.layout().bytesPerPixel());
        } else {
            const int64_t time = kStart + int64_t(i) * 10000000 / options.fps;  // kept by SER only
            if (!writer->AddFrame(ser ? samples : frame, time))
                throw std::runtime_error("writing '" + partial + "' failed: " + writer->failureReason());
        }
        truth << i << ',' << std::lround(cx * 100) / 100.0 << ',' << std::lround(cy * 100) / 100.0 << ','
              << (clouded ? 1 : 0) << '\n';
    }
    writer.reset();  // completes the file
    if (cameraAvi)
        cameraAvi->Finish();
    std::error_code renameError;
    std::filesystem::rename(partial, options.output, renameError);
    if (renameError)
        throw std::runtime_error("renaming '" + partial + "' to '" + options.output +
                                 "' failed: " + renameError.message());
    std::cout << options.output << ": " << options.frames << " frames of " << options.width << " × "
              << options.height << "\n"
              << truthPath << ": the true centres (rows from the bottom)\n";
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
    CLI11_PARSE(app, argc, argv);
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "make-sample: " << error.what() << '\n';
        return 1;
    }
}
