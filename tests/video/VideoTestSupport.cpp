/*
 * Builds test pictures from formulas, turns frames into one comparable form and measures how far
 * two such forms differ. Every reader here (ReadAll over a FrameSource, FfmpegDecode over the
 * ffmpeg tool's output, DecodeAll over a decoder callback) produces Rows of three bytes a pixel
 * with no padding, so any two can be compared byte for byte by MaxDifference or MeanDifference.
 * WriteRawAvi lays out an uncompressed AVI chunk by chunk and reports each frame's byte offset,
 * which lets tests cut or map a file at a known frame.
 */
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "Child.h"
#include "frame/RunError.h"
#include "video/ffmpeg/BgrFrameView.h"
#include "video/avi/CAVIFile.h"
#include "tracking/Tracker.h"
#include "video/ffmpeg/FfmpegHandles.h"

namespace tessavo::test {

namespace {

// Example: x = 1, y = 2, seed 0 gives 1*3 + 2*5 = 13 in channel 0 and 1*4 + 2*7 + 60 = 78 in
// channel 1; the mask wraps larger sums into 0 to 255.
uint8_t PatternValue(int32_t x, int32_t y, int channel, int seed)
{
    // Smooth enough for lossy codecs to keep close, varied enough that a
    // swapped channel, a flipped row or a shifted column shows.
    return static_cast<uint8_t>((x * (3 + channel) + y * (5 + 2 * channel) + seed * 37 + channel * 60) & 0xFF);
}

}  // namespace

PackedDib PatternFrame(int32_t w, int32_t h, int seed)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(w), h, 24);
    for (int32_t y = 0; y < h; ++y) {
        // Rows are addressed through the stride, so only the first 3*w bytes of each row are set
        // and any padding keeps what AllocPackedDib put there.
        uint8_t* row = dib.pixels() + static_cast<size_t>(y) * dib.stride();
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = PatternValue(x, y, c, seed);
    }
    return dib;
}

PackedDib PatternPlane(int32_t w, int32_t h, int seed)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(w), h, 8);
    // With a grey table each stored index is its own grey level, so channel 1 of PatternValue
    // reads back unchanged as B = G = R.
    FillGreyPalette(dib);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = dib.pixels() + static_cast<size_t>(y) * dib.stride();
        for (int32_t x = 0; x < w; ++x)
            row[x] = PatternValue(x, y, 1, seed);
    }
    return dib;
}

PackedDib SmoothFrame(int32_t w, int32_t h, int seed)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(w), h, 24);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = dib.pixels() + static_cast<size_t>(y) * dib.stride();
        for (int32_t x = 0; x < w; ++x) {
            // Integer division makes steps: with w = 96 and seed 0, x = 48 gives 20 + 200*48/96 =
            // 120. The clamp keeps large or negative seeds inside a byte; the red channel ignores
            // the seed.
            row[3 * x] = static_cast<uint8_t>(std::clamp(20 + 200 * x / w + seed, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(30 + 190 * y / h + seed, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(230 - 100 * x / w - 100 * y / h, 0, 255));
        }
    }
    return dib;
}

PackedDib SmoothPlane(int32_t w, int32_t h, int seed)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(w), h, 8);
    FillGreyPalette(dib);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = dib.pixels() + static_cast<size_t>(y) * dib.stride();
        for (int32_t x = 0; x < w; ++x)
            row[x] = static_cast<uint8_t>(std::clamp(20 + 100 * x / w + 120 * y / h + seed, 0, 255));
    }
    return dib;
}

Rows TightRows(const DibView& view, int bytesPerPixel)
{
    Rows out;
    // Always three bytes a pixel, whatever bytesPerPixel is, so a grey plane and a colour frame of
    // the same size give Rows of equal length.
    out.reserve(static_cast<size_t>(view.width) * 3 * static_cast<size_t>(view.height));
    for (int32_t y = 0; y < view.height; ++y) {
        const uint8_t* row = view.row(y);
        for (int32_t x = 0; x < view.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(bytesPerPixel == 1 ? row[x] : row[3 * x + c]);
    }
    return out;
}

// Only an 8-bit picture is read one byte a pixel; every other depth is read as three bytes.
Rows TightRows(const PackedDib& dib) { return TightRows(dib.view(), dib.bitCount() == 8 ? 1 : 3); }

void WriteRawInput(const std::string& path, const std::vector<PackedDib>& frames)
{
    std::ofstream out(path, std::ios::binary);
    // Rows are written from the last stored row to the first and only 3*w bytes each, so padding
    // never reaches the stream.
    for (const PackedDib& f : frames)
        for (int32_t y = f.height() - 1; y >= 0; --y)
            out.write(reinterpret_cast<const char*>(f.pixels() + static_cast<size_t>(y) * f.stride()),
                      3 * f.width());
}

void Ffmpeg(std::vector<std::string> args)
{
    // The fixed options go first so ffmpeg never waits on stdin and overwrites its output without
    // asking.
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    const ChildResult run = Run(args);
    // The command line is rebuilt only to show in the failure message.
    std::string command;
    for (const std::string& arg : args)
        command += arg + " ";
    ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.err;
}

std::vector<Rows> FfmpegDecode(const std::string& path, int32_t w, int32_t h)
{
    const std::string out = path + ".decoded.bgr";
    Ffmpeg(
        {"-i", path, "-sws_flags", "neighbor+bitexact+accurate_rnd", "-f", "rawvideo", "-pix_fmt", "bgr24", out});
    std::ifstream in(out, std::ios::binary);
    std::vector<Rows> frames;
    const size_t rowBytes = 3 * static_cast<size_t>(w);
    std::vector<uint8_t> topDown(rowBytes * static_cast<size_t>(h));
    // A short read ends the loop, so a trailing partial frame is dropped rather than returned.
    while (in.read(reinterpret_cast<char*>(topDown.data()), static_cast<std::streamsize>(topDown.size()))) {
        Rows rows(topDown.size());
        // ffmpeg's rawvideo rows come top row first; copying row h-1-y to y gives the bottom-up
        // order Rows use.
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(topDown.data() + static_cast<size_t>(h - 1 - y) * rowBytes, rowBytes,
                        rows.data() + static_cast<size_t>(y) * rowBytes);
        frames.push_back(std::move(rows));
    }
    return frames;
}

std::vector<Rows> ReadAll(FrameSource& source)
{
    std::vector<Rows> frames;
    // The first nullopt stops reading, so frames after a gap are never returned.
    for (uint32_t i = 0; i < source.frameCount(); ++i) {
        std::optional<DibView> frame = source.readFrame(i);
        if (!frame)
            break;
        frames.push_back(TightRows(*frame));
    }
    return frames;
}

void WriteAndDie(const std::string& path, const std::vector<PackedDib>& frames)
{
    // The child returns 1 as soon as a frame fails to go in, which the assertion then reports.
    const int status = RunInFork([&] {
        auto* writer = new CAVIFile(path, 25);  // never completed: the process dies first
        for (const PackedDib& f : frames)
            if (!writer->AddFrame(f, std::nullopt))
                return 1;
        return 0;
    });
    ASSERT_EQ(status, 0) << "the writing child failed";
}

int MaxDifference(const Rows& a, const Rows& b)
{
    // 255 is the largest possible byte difference, so any tolerance a test allows fails on a
    // length mismatch.
    if (a.size() != b.size())
        return 255;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    return worst;
}

}  // namespace tessavo::test

namespace tessavo::test {

double MeanDifference(const Rows& a, const Rows& b)
{
    // An empty pair also gives 255, which keeps the division below from dividing by zero.
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

Decoded DecodeAll(const std::function<bool(AVFrame&)>& decodeNext)
{
    Decoded out;
    // One picture and one conversion buffer are reused for every frame; each view is copied into
    // Rows before the next decode can overwrite it.
    FramePtr picture(av_frame_alloc());
    BgrFrameView converter;
    PackedDib converted;
    try {
        while (decodeNext(*picture))
            out.frames.push_back(TightRows(converter.view(*picture, converted)));
    } catch (const RunError& e) {
        out.failure = e.what();
    }
    return out;
}

}  // namespace tessavo::test

namespace tessavo::test {

namespace {

// Little-endian, as RIFF stores its numbers.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
}
void Put16(std::string& out, uint16_t v)
{
    out += char(v);
    out += char(v >> 8);
}
/// A chunk: its tag, its size, its body and the pad byte of an odd size.
std::string Chunk(const char* tag, const std::string& body)
{
    std::string out(tag, 4);
    Put32(out, uint32_t(body.size()));
    out += body;
    // The pad byte follows the body but is not counted in the chunk's size field.
    if (body.size() & 1)
        out += '\0';
    return out;
}
// A list's size covers its four-byte type as well as its body.
std::string List(const char* type, const std::string& body) { return Chunk("LIST", std::string(type, 4) + body); }

}  // namespace

std::vector<uint64_t> WriteRawAvi(const std::string& path, const RawAviContents& avi)
{
    const uint32_t frames = uint32_t(avi.frames.size());
    // The first frame's size stands for every frame in the headers, so frames of different sizes
    // still get a single size there.
    const uint32_t frameBytes = frames ? uint32_t(avi.frames[0].size()) : 0;
    // The headers count rows as a positive number, while strf below keeps the signed height that
    // marks top-down rows.
    const int32_t rows = avi.height < 0 ? -avi.height : avi.height;

    std::string avih;
    for (uint32_t v : {40000u, 0u, 0u, 0x10u /* has index */, frames, 0u, 1u, frameBytes, uint32_t(avi.width),
                       uint32_t(rows), 0u, 0u, 0u, 0u})
        Put32(avih, v);
    std::string strh = "vids";
    for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 25u, 0u, frames, frameBytes, 0xFFFFFFFFu, 0u})
        Put32(strh, v);
    for (int v : {0, 0, int(avi.width), int(rows)})
        Put16(strh, uint16_t(v));
    std::string strf;
    Put32(strf, 40);
    Put32(strf, uint32_t(avi.width));
    Put32(strf, uint32_t(avi.height));
    Put16(strf, 1);
    Put16(strf, avi.bitCount);
    for (uint32_t v : {avi.compression, frameBytes, 0u, 0u, uint32_t(avi.palette.size()), 0u})
        Put32(strf, v);
    for (uint32_t entry : avi.palette)
        Put32(strf, entry);
    // The super index's one entry (where the ix00 chunk lies) is filled in
    // once the frames are laid out; its size does not change.
    const auto superIndex = [](uint64_t ixAt, uint32_t ixSize, uint32_t frames) {
        std::string indx;
        Put16(indx, 4);                         // longs per entry
        indx += std::string{char(0), char(0)};  // sub-type, AVI_INDEX_OF_INDEXES
        Put32(indx, 1);
        indx += "00db" + std::string(12, '\0');
        Put32(indx, uint32_t(ixAt));
        Put32(indx, uint32_t(ixAt >> 32));
        Put32(indx, ixSize);
        Put32(indx, frames);
        return Chunk("indx", indx);
    };
    // The super index starts as zeros of the final length, so the later replacement shifts no
    // offset already counted.
    const std::string strl = Chunk("strh", strh) + Chunk("strf", strf) + (avi.openDml ? superIndex(0, 0, 0) : "");
    std::string hdrl = List("hdrl", Chunk("avih", avih) + List("strl", strl));

    // movi's offsets (for idx1) count from its "movi" tag.
    std::string movi = "movi";
    std::string idx1;
    std::vector<uint64_t> frameAt;
    // 12 bytes of RIFF tag, size and "AVI " type, then hdrl, then the movi list's tag and size:
    // the "movi" tag lies at this file offset.
    const uint64_t moviTagAt = 12 + hdrl.size() + 8;
    for (size_t k = 0; k < avi.frames.size(); ++k) {
        if (const auto change = avi.paletteChanges.find(k); change != avi.paletteChanges.end())
            movi += Chunk("00pc", std::string(change->second.begin(), change->second.end()));
        idx1 += "00db";
        Put32(idx1, 0x10);
        // The entry's offset is where this frame's chunk begins, counted from the "movi" tag.
        Put32(idx1, uint32_t(movi.size()));
        Put32(idx1, uint32_t(avi.frames[k].size()));
        // The extra 8 skips the chunk's tag and size; the first frame with no palette change gives
        // moviTagAt + 4 + 8.
        frameAt.push_back(moviTagAt + movi.size() + 8);
        movi += Chunk("00db", std::string(avi.frames[k].begin(), avi.frames[k].end()));
    }
    if (avi.openDml) {
        // ix00: entries of the data's offset from the base (the file's
        // start here) and size, behind the frames in movi.
        std::string ix;
        Put16(ix, 2);
        ix += std::string{char(0), char(1)};  // sub-type, AVI_INDEX_OF_CHUNKS
        Put32(ix, frames);
        ix += "00db" + std::string(8 + 4, '\0');  // base offset 0, reserved
        for (size_t k = 0; k < avi.frames.size(); ++k) {
            Put32(ix, uint32_t(frameAt[k]));
            Put32(ix, uint32_t(avi.frames[k].size()));
        }
        // ix00 lands behind the last frame; its file offset goes into the super index.
        const uint64_t ixAt = moviTagAt + movi.size();
        movi += Chunk("ix00", ix);
        const std::string placeholder = superIndex(0, 0, 0);
        hdrl.replace(hdrl.find(placeholder), placeholder.size(),
                     superIndex(ixAt, uint32_t(ix.size() + 8), frames));
        // An OpenDML file is written without idx1, so readers must use the super index.
        idx1.clear();
    }
    const std::string body =
        "AVI " + hdrl + Chunk("LIST", movi) + (avi.openDml ? std::string() : Chunk("idx1", idx1));
    std::ofstream(path, std::ios::binary) << Chunk("RIFF", body);
    return frameAt;
}

}  // namespace tessavo::test

namespace tessavo::test {

std::pair<int32_t, int32_t> TrackedCentre(const DibView& frame)
{
    // A fresh state asks for a full search, so each call depends on this frame alone and not on an
    // earlier one.
    TrackerState state;
    state.needFullSearch = true;
    TrackingSettings settings;
    settings.cropWidth = settings.cropHeight = 20;
    settings.searchWidth = settings.searchHeight = 30;
    settings.brightnessFactor = 0.5f;
    TrackFrame(state, settings, frame, 0);  // each frame sets its own threshold
    return {state.centerX, state.centerY};
}

}  // namespace tessavo::test
