// tessavo-cli against damaged inputs, hostile settings and faults while
// writing. Every case makes its input in the test (by code, make-sample or
// the ffmpeg tool), runs tessavo-cli as a child process that is killed after
// 60 s, and checks that it ends by itself, with no signal and no sanitizer
// report, with the exit status --help documents, a message on stderr naming
// the file and the reason, and an output whose every written frame reads
// back through the project's own reader.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <png.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

#include "Child.h"
#include "TextFiles.h"
#include "TempDir.h"
#include "frame/PackedDib.h"
#include "video/avi/CAVIFile.h"
#include "video/Media.h"
#include "video/ser/SerHeader.h"
#include "video/ser/SerReader.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeLimit = std::chrono::seconds(60);
const std::string kCrop = "--crop-width 16 --crop-height 16";

// ---------------------------------------------------------------- the child

using test::ChildOptions;
using test::ChildResult;
using test::ReadText;
using test::Words;

/// Runs `args` (args[0] the program) in `dir`; kills it with SIGKILL at the
/// time limit. `whileRunning`, when given, is called with the child as soon
/// as it runs.
ChildResult RunChild(const std::vector<std::string>& args, const fs::path& dir, ChildOptions options = {},
                     const std::function<void(test::Child&)>& whileRunning = {})
{
    options.workingDir = dir;
    options.timeLimit = kTimeLimit;
    test::Child child(args, options);
    if (whileRunning && child.started())
        whileRunning(child);
    return child.Wait();
}

/// The child ended by itself, by exit, without a sanitizer's report.
void ExpectNoCrashNoHang(const ChildResult& run)
{
    EXPECT_FALSE(run.timedOut) << "no end within " << kTimeLimit.count() << " s";
    EXPECT_TRUE(run.exited || run.timedOut) << "ended by signal " << run.signal << "\n" << run.err;
    for (const char* report : {"Sanitizer", "runtime error:", "==ERROR"})
        EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
}

// ---------------------------------------------------------- the summary

/// What tessavo-cli prints on stdout at the end of a run.
struct Summary {
    long processed = -1;
    long dropped = -1;
    std::vector<std::pair<std::string, long>> written;  ///< file, frames in it
    std::string result;
};

Summary ParseSummary(const std::string& out)
{
    Summary summary;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("frames processed: ", 0) == 0)
            summary.processed = std::stol(line.substr(18));
        else if (line.rfind("frames dropped: ", 0) == 0)
            summary.dropped = std::stol(line.substr(16));
        else if (line.rfind("result: ", 0) == 0)
            summary.result = line.substr(8);
        else if (line.rfind("written: ", 0) == 0) {
            const size_t open = line.rfind(" (");
            if (open == std::string::npos || line.find(" frames)", open) == std::string::npos) {
                ADD_FAILURE() << "a written file without its frame count: " << line;
                continue;
            }
            summary.written.emplace_back(line.substr(9, open - 9), std::stol(line.substr(open + 2)));
        }
    }
    return summary;
}

/// How much of an AVI the project's reader gets out of it.
struct Readback {
    long frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string error;  ///< the reader's failure, if it failed
};

Readback ReadBack(const fs::path& avi)
{
    Readback back;
    try {
        std::unique_ptr<VideoSource> source = MakeMediaBackend()->OpenVideoSource(avi.string());
        source->OpenFrameDecoder();
        for (uint32_t i = 0; i < source->frameCount(); ++i) {
            const std::optional<DibView> frame = source->readFrame(i);
            if (!frame)
                break;
            ++back.frames;
            back.width = frame->width;
            back.height = frame->height;
        }
    } catch (const std::exception& e) {
        back.error = e.what();
    }
    return back;
}

/// Every file the summary lists holds, readable, the frames it says it
/// holds, each of the crop's size.
void ExpectWrittenFramesReadable(const Summary& summary, int32_t cropWidth, int32_t cropHeight)
{
    for (const auto& [file, frames] : summary.written) {
        SCOPED_TRACE(file);
        const Readback back = ReadBack(file);
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.frames, frames);
        if (back.frames > 0) {
            EXPECT_EQ(back.width, cropWidth);
            EXPECT_EQ(back.height, cropHeight);
        }
    }
}

// ------------------------------------------------------------ fixtures

/// A w × h BGR picture, top row first, dark with a bright 6 × 6 square whose
/// corner moves with `seed`.
std::vector<uint8_t> Picture(int w, int h, int seed)
{
    std::vector<uint8_t> rgb(size_t(w) * h * 3, 8);
    const int x0 = w > 8 ? (w / 3 + seed) % (w - 6) : 0;
    const int y0 = h > 8 ? (h / 3 + seed) % (h - 6) : 0;
    for (int y = y0; y < std::min(h, y0 + 6); ++y)
        for (int x = x0; x < std::min(w, x0 + 6); ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * w + x) * 3 + c] = 230;
    return rgb;
}

/// Writes a w × h picture as an 8-bit RGB PNG through libpng.
void WritePng(const fs::path& path, int w, int h, int seed)
{
    const std::vector<uint8_t> rgb = Picture(w, h, seed);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << image.message;
}

enum class JpegKind {
    Baseline,
    Progressive,
    Cmyk
};

/// A w × h picture compressed by TurboJPEG: baseline, progressive, or as a
/// four-channel (Adobe CMYK) file.
std::vector<uint8_t> Jpeg(int w, int h, int seed, JpegKind kind)
{
    std::vector<uint8_t> pixels = Picture(w, h, seed);
    int format = TJPF_RGB, subsampling = TJSAMP_420, flags = 0;
    if (kind == JpegKind::Progressive)
        flags = TJFLAG_PROGRESSIVE;
    if (kind == JpegKind::Cmyk) {
        // Inks stored inverted, Adobe's way and TurboJPEG's: 255 for none.
        std::vector<uint8_t> cmyk;
        for (size_t i = 0; i < pixels.size(); i += 3)
            for (uint8_t v : {pixels[i], pixels[i + 1], pixels[i + 2], uint8_t{255}})
                cmyk.push_back(v);
        pixels = std::move(cmyk);
        format = TJPF_CMYK;
        subsampling = TJSAMP_444;
    }
    tjhandle handle = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(handle, pixels.data(), w, 0, h, format, &data, &size, subsampling, 90, flags);
    std::vector<uint8_t> bytes;
    if (status == 0)
        bytes.assign(data, data + size);
    else
        ADD_FAILURE() << tjGetErrorStr2(handle);
    tjFree(data);
    tjDestroy(handle);
    return bytes;
}

/// A PNG whose header claims w × h RGB pixels, followed by a little data.
std::vector<uint8_t> PngClaiming(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(data.size() >> shift));
        png.insert(png.end(), body.begin(), body.end());
        uint32_t crc = 0xFFFFFFFFu;  // the CRC-32 of PNG chunks, bit by bit
        for (uint8_t byte : body) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(crc >> shift));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(v >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, not interlaced
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk("IEND", {});
    return png;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// `frames` uncompressed w × h frames through the project's own writer, which
/// pads rows to four bytes as capture programs do.
void WriteRawAvi(const fs::path& path, int w, int h, int frames)
{
    CAVIFile writer(path.string(), 25);
    for (int i = 0; i < frames; ++i) {
        PackedDib frame = AllocPackedDib(static_cast<uint32_t>(w), h, 24);
        const std::vector<uint8_t> picture = Picture(w, h, i);
        for (int y = 0; y < h; ++y)  // the picture's top row is the frame's last
            std::memcpy(frame.pixels() + size_t(h - 1 - y) * frame.stride(), picture.data() + size_t(y) * w * 3,
                        size_t(w) * 3);
        ASSERT_TRUE(writer.AddFrame(frame, std::nullopt)) << writer.failureReason();
    }
}

/// Offsets of the first avih, strh and strf chunk data of a RIFF AVI.
struct AviHeaderFields {
    size_t avih = 0, strh = 0, strf = 0;
};

uint32_t LittleEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void PutLittleEndian32(std::vector<uint8_t>& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void FindHeaderFields(const std::vector<uint8_t>& b, size_t begin, size_t end, AviHeaderFields& found)
{
    for (size_t at = begin; at + 8 <= end;) {
        const std::string id(reinterpret_cast<const char*>(&b[at]), 4);
        const uint32_t size = LittleEndian32(b, at + 4);
        const size_t data = at + 8;
        if (id == "LIST" && data + 4 <= end)
            FindHeaderFields(b, data + 4, std::min(end, data + size), found);
        else if (id == "avih" && !found.avih)
            found.avih = data;
        else if (id == "strh" && !found.strh)
            found.strh = data;
        else if (id == "strf" && !found.strf)
            found.strf = data;
        at = data + size + (size & 1);
    }
}

/// Copies the AVI at `from` to `to` after `patch` has changed its header.
void PatchAvi(const fs::path& from, const fs::path& to,
              const std::function<void(std::vector<uint8_t>&, const AviHeaderFields&)>& patch)
{
    const std::string text = ReadText(from);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    AviHeaderFields fields;
    FindHeaderFields(bytes, 12, bytes.size(), fields);
    ASSERT_TRUE(fields.avih && fields.strh && fields.strf) << from << " has no avih, strh or strf";
    patch(bytes, fields);
    WriteBytes(to, bytes);
}

/// Offsets of the video chunks ("##db", "##dc") of the movi list of `b`.
std::vector<size_t> VideoChunks(const std::vector<uint8_t>& b)
{
    std::vector<size_t> chunks;
    const std::string text(b.begin(), b.end());
    const size_t movi = text.find("movi");
    for (size_t at = movi == std::string::npos ? b.size() : movi + 4; at + 8 <= b.size();) {
        const std::string id(reinterpret_cast<const char*>(&b[at]), 4);
        if (id == "idx1" || id == "RIFF")
            break;
        if (id.substr(2) == "db" || id.substr(2) == "dc")
            chunks.push_back(at);
        const uint32_t size = LittleEndian32(b, at + 4);
        at += 8 + size + (size & 1);
    }
    return chunks;
}

/// Where the first chunk named `id` begins (its header), searched in order
/// through every list of `b` between `begin` and `end`; 0 for none.
size_t FindChunk(const std::vector<uint8_t>& b, const std::string& id, size_t begin = 12,
                 size_t end = std::string::npos)
{
    end = std::min(end, b.size());
    for (size_t at = begin; at + 8 <= end;) {
        const std::string name(reinterpret_cast<const char*>(&b[at]), 4);
        const uint32_t size = LittleEndian32(b, at + 4);
        if (name == id)
            return at;
        if (name == "LIST" || name == "RIFF")
            if (const size_t inner = FindChunk(b, id, at + 12, at + 8 + size))
                return inner;
        at += 8 + size + (size & 1);
    }
    return 0;
}

/// Where the fields (tag, flags, offset, size) of idx1's entry `k` begin.
size_t Idx1Entry(const std::vector<uint8_t>& b, size_t k) { return FindChunk(b, "idx1") + 8 + 16 * k; }

/// idx1's offsets counted from the file's start instead of the "movi" tag,
/// as some writers count them.
void MakeIdx1Absolute(std::vector<uint8_t>& b)
{
    const std::string text(b.begin(), b.end());
    const uint32_t movi = static_cast<uint32_t>(text.find("movi"));
    const size_t idx1 = FindChunk(b, "idx1");
    for (size_t k = 0; k < LittleEndian32(b, idx1 + 4) / 16; ++k)
        PutLittleEndian32(b, Idx1Entry(b, k) + 8, LittleEndian32(b, Idx1Entry(b, k) + 8) + movi);
}

/// Copies the AVI at `from` to `to` as `edit` changes its bytes.
void EditAvi(const fs::path& from, const fs::path& to, const std::function<void(std::vector<uint8_t>&)>& edit)
{
    const std::string text = ReadText(from);
    std::vector<uint8_t> b(text.begin(), text.end());
    edit(b);
    WriteBytes(to, b);
}

/// Copies the AVI at `from` to `to` with its video chunk `n` cut to `keep`
/// bytes, as a USB drop-out leaves it, and without the index, which no
/// longer fits: a crashed capture's shape.
void CutChunk(const fs::path& from, const fs::path& to, size_t n, uint32_t keep)
{
    const std::string text = ReadText(from);
    const std::vector<uint8_t> b(text.begin(), text.end());
    const std::vector<size_t> chunks = VideoChunks(b);
    ASSERT_GT(chunks.size(), n);
    const size_t at = chunks[n];
    const uint32_t size = LittleEndian32(b, at + 4);
    const size_t end = text.find("idx1", chunks.back());
    std::vector<uint8_t> out(b.begin(), b.begin() + static_cast<long>(at + 8 + keep));
    PutLittleEndian32(out, at + 4, keep);
    if (keep & 1)
        out.push_back(0);
    out.insert(out.end(), b.begin() + static_cast<long>(at + 8 + size + (size & 1)),
               b.begin() + static_cast<long>(end == std::string::npos ? b.size() : end));
    WriteBytes(to, out);
}

/// Copies `from` to `to` and puts `value` over the data of its video chunk
/// `n`: all of it, or `length` bytes from its middle.
void OverwriteChunk(const fs::path& from, const fs::path& to, size_t n, uint8_t value, uint32_t length = 0)
{
    const std::string text = ReadText(from);
    std::vector<uint8_t> b(text.begin(), text.end());
    const std::vector<size_t> chunks = VideoChunks(b);
    ASSERT_GT(chunks.size(), n);
    const uint32_t size = LittleEndian32(b, chunks[n] + 4);
    const uint32_t count = length == 0 ? size : std::min(length, size);
    const size_t start = chunks[n] + 8 + (size - count) / 2;
    std::fill_n(b.begin() + static_cast<long>(start), count, value);
    WriteBytes(to, b);
}

/// Copies `from` to `to` with `frames` more frames in a second RIFF part
/// (AVIX), as a capture past 1 GB holds them, which no header counts.
void AppendAvixPart(const fs::path& from, const fs::path& to, int frames)
{
    const std::string text = ReadText(from);
    std::vector<uint8_t> b(text.begin(), text.end());
    const std::vector<size_t> chunks = VideoChunks(b);
    ASSERT_FALSE(chunks.empty());
    // Copies of the first frame's chunk.
    const uint32_t size = LittleEndian32(b, chunks[0] + 4);
    const std::vector<uint8_t> chunk(b.begin() + static_cast<long>(chunks[0]),
                                     b.begin() + static_cast<long>(chunks[0] + 8 + size + (size & 1)));
    std::vector<uint8_t> movi = {'m', 'o', 'v', 'i'};
    for (int i = 0; i < frames; ++i)
        movi.insert(movi.end(), chunk.begin(), chunk.end());
    std::vector<uint8_t> part = {'A', 'V', 'I', 'X', 'L', 'I', 'S', 'T', 0, 0, 0, 0};
    PutLittleEndian32(part, 8, static_cast<uint32_t>(movi.size()));
    part.insert(part.end(), movi.begin(), movi.end());
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    PutLittleEndian32(riff, 4, static_cast<uint32_t>(part.size()));
    b.insert(b.end(), riff.begin(), riff.end());
    b.insert(b.end(), part.begin(), part.end());
    WriteBytes(to, b);
}

class RobustnessTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const fs::path& locked : immutable_)
            SetImmutable(locked, false);
    }

    static bool SetImmutable(const fs::path& folder, bool on)
    {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    ChildResult Cli(const std::string& args, const ChildOptions& options = {},
                    const std::function<void(test::Child&)>& whileRunning = {})
    {
        std::vector<std::string> argv = Words(args);
        argv.insert(argv.begin(), TESSAVO_CLI);
        return RunChild(argv, dir_, options, whileRunning);
    }

    void Ffmpeg(const std::string& args)
    {
        std::vector<std::string> argv = Words("-nostdin -hide_banner -loglevel error -y " + args);
        argv.insert(argv.begin(), FFMPEG_TOOL);
        const ChildResult run = RunChild(argv, dir_);
        ASSERT_EQ(run.exitCode, 0) << "ffmpeg " << args << "\n" << run.err;
    }

    /// A make-sample capture of `frames` frames of width × height.
    fs::path Sample(const std::string& name, int width, int height, int frames)
    {
        const fs::path avi = dir_ / name;
        const ChildResult made = RunChild({MAKE_SAMPLE, "-o", avi.string(), "--width", std::to_string(width),
                                           "--height", std::to_string(height), "--frames", std::to_string(frames)},
                                          dir_);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return avi;
    }

    std::string In(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

    test::TempDir scratch_;
    const fs::path dir_ = scratch_.path();
    std::vector<fs::path> immutable_;
};

/// One run of tessavo-cli and what it must do.
struct Case {
    std::string name;
    std::string args;        ///< the command line; INPUT and -o are the case's own
    int status;              ///< exit status: 0 AVI created, 1 not created, 2 bad usage
    std::string inStderr;    ///< the reason, on stderr (empty: nothing required)
    std::string inStdout;    ///< on stdout (empty: nothing required)
    std::string names;       ///< a failure's stderr names this (the file, or the option)
    long readable = -1;      ///< frames the output must hold; -1: as the summary says
    int32_t cropWidth = 16;  ///< the size of every frame written
    int32_t cropHeight = 16;
};

/// Runs each case and checks the common promises: no crash, no hang, the
/// status, the message, the written frames readable.
void RunCases(const std::vector<Case>& cases, const std::function<ChildResult(const std::string&)>& cli)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": tessavo-cli " + c.args);
        const ChildResult run = cli(c.args);
        ExpectNoCrashNoHang(run);
        EXPECT_EQ(run.exitCode, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.inStderr), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.inStdout), std::string::npos) << run.out;
        if (c.status != 0) {
            EXPECT_NE(run.err.find("tessavo-cli"), std::string::npos) << "a failure without a word on stderr";
            EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
        }
        const Summary summary = ParseSummary(run.out);
        long written = 0;
        for (const auto& file : summary.written)
            written += file.second;
        // What happened, kept in the XML report (--gtest_output=xml) for the
        // table of tests/robustness/README.md.
        const std::string firstErrLine = run.err.substr(0, run.err.find('\n'));
        ::testing::Test::RecordProperty(c.name, "exit " + std::to_string(run.exitCode) + "; frames written " +
                                                    std::to_string(written) + "; stderr: " + firstErrLine);
        if (c.status != 2) {
            EXPECT_FALSE(summary.result.empty()) << run.out;
        }
        // The libraries' own log lines ("[mjpeg @ 0x…] …") never reach the user.
        EXPECT_EQ(run.err.find(" @ 0x"), std::string::npos) << run.err;
        ExpectWrittenFramesReadable(summary, c.cropWidth, c.cropHeight);
        if (c.readable >= 0) {
            EXPECT_EQ(written, c.readable) << run.out;
        }
        if (c.status == 0) {
            EXPECT_EQ(written, summary.processed - summary.dropped) << run.out;
        }
    }
}

// ------------------------------------------------------------- AVI input

TEST_F(RobustnessTest, DamagedAndUnusualAviFiles)
{
    const fs::path sample = Sample("sample.avi", 64, 48, 6);
    WriteText(dir_ / "zero-bytes.avi", "");
    WriteText(dir_ / "text.avi", "This is a note about last night's seeing, not a video.\n");

    fs::copy_file(sample, dir_ / "truncated.avi");
    fs::resize_file(dir_ / "truncated.avi", fs::file_size(sample) / 2);
    PatchAvi(sample, dir_ / "huge-frames.avi", [](std::vector<uint8_t>& b, const AviHeaderFields& f) {
        PutLittleEndian32(b, f.strf + 4, 100000);   // biWidth
        PutLittleEndian32(b, f.strf + 8, 100000);   // biHeight
        PutLittleEndian32(b, f.avih + 32, 100000);  // dwWidth
        PutLittleEndian32(b, f.avih + 36, 100000);  // dwHeight
    });
    PatchAvi(sample, dir_ / "2^31-frames.avi", [](std::vector<uint8_t>& b, const AviHeaderFields& f) {
        PutLittleEndian32(b, f.avih + 16, 1u << 31);  // dwTotalFrames
        PutLittleEndian32(b, f.strh + 32, 1u << 31);  // dwLength
    });
    PatchAvi(sample, dir_ / "top-down.avi", [](std::vector<uint8_t>& b, const AviHeaderFields& f) {
        PutLittleEndian32(b, f.strf + 8,
                          static_cast<uint32_t>(-static_cast<int32_t>(LittleEndian32(b, f.strf + 8))));
    });
    Ffmpeg("-f lavfi -i sine=duration=0.2 -c:a pcm_s16le " + In("audio-only.avi"));
    Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=5 -frames:v 0 -c:v rawvideo -pix_fmt bgr24 " +
           In("no-frames.avi"));
    Ffmpeg("-i " + In("sample.avi") + " -c:v rawvideo -pix_fmt pal8 " + In("palette-8-bit.avi"));
    Ffmpeg("-i " + In("sample.avi") + " -c:v rawvideo -pix_fmt rgb555le " + In("rgb555.avi"));
    WriteRawAvi(dir_ / "width-1.avi", 1, 24, 3);
    WriteRawAvi(dir_ / "width-3.avi", 3, 24, 3);
    WriteRawAvi(dir_ / "width-641.avi", 641, 20, 3);
    WriteRawAvi(dir_ / "1x1.avi", 1, 1, 3);

    // Captures as other programs leave them.
    Sample("long.avi", 64, 48, 40);
    Ffmpeg("-i " + In("long.avi") + " -c:v mjpeg -q:v 3 " + In("mjpeg.avi"));
    OverwriteChunk(dir_ / "mjpeg.avi", dir_ / "mjpeg-damaged.avi", 20, 0x55);
    // An MPEG-4 key picture with a stretch of its macroblocks garbled: the
    // decoder conceals them from their neighbours and hands the picture on.
    Ffmpeg("-i " + In("long.avi") + " -c:v mpeg4 -q:v 2 -g 10 " + In("mpeg4.avi"));
    OverwriteChunk(dir_ / "mpeg4.avi", dir_ / "mpeg4-concealed.avi", 20, 0x55, 16);
    CutChunk(dir_ / "long.avi", dir_ / "short-chunk.avi", 20, 64 * 48);
    PatchAvi(dir_ / "long.avi", dir_ / "header-30.avi", [](std::vector<uint8_t>& b, const AviHeaderFields& f) {
        PutLittleEndian32(b, f.avih + 16, 30);  // dwTotalFrames
        PutLittleEndian32(b, f.strh + 32, 30);  // dwLength
    });
    AppendAvixPart(sample, dir_ / "avix.avi", 3);
    // ffmpeg writes an empty chunk where a frame's time was skipped.
    Ffmpeg("-i " + In("sample.avi") +
           " -vf select='not(eq(n\\,3))' -fps_mode passthrough -c:v rawvideo "
           "-pix_fmt bgr24 " +
           In("empty-marker.avi"));
    // Indexes that do not describe the data, in uncompressed captures of
    // FFmpeg's writer (an idx1 index for one RIFF part, filler in the
    // header): entries for one chunk, entries in reverse order counted from
    // the file's start, an entry pointing at a frame chunk's header written
    // into the header's filler.
    Ffmpeg("-i " + In("sample.avi") + " -c:v rawvideo -pix_fmt bgr24 " + In("ffmpeg-raw.avi"));
    const fs::path raw = dir_ / "ffmpeg-raw.avi";
    EditAvi(raw, dir_ / "idx1-frame-0-six-times.avi", [](std::vector<uint8_t>& b) {
        for (size_t k = 1; k < 6; ++k)
            PutLittleEndian32(b, Idx1Entry(b, k) + 8, LittleEndian32(b, Idx1Entry(b, 0) + 8));
    });
    EditAvi(raw, dir_ / "idx1-reversed.avi", [](std::vector<uint8_t>& b) {
        MakeIdx1Absolute(b);
        for (size_t k = 0; k < 3; ++k)
            std::swap_ranges(b.begin() + static_cast<long>(Idx1Entry(b, k)),
                             b.begin() + static_cast<long>(Idx1Entry(b, k) + 16),
                             b.begin() + static_cast<long>(Idx1Entry(b, 5 - k)));
    });
    EditAvi(raw, dir_ / "idx1-into-header.avi", [](std::vector<uint8_t>& b) {
        const size_t junk = FindChunk(b, "JUNK");
        ASSERT_NE(junk, 0u) << "the header holds filler";
        std::copy_n("00dc", 4, b.begin() + static_cast<long>(junk + 8));
        PutLittleEndian32(b, junk + 12, LittleEndian32(b, Idx1Entry(b, 0) + 12));
        MakeIdx1Absolute(b);
        PutLittleEndian32(b, Idx1Entry(b, 2) + 8, static_cast<uint32_t>(junk + 8));
    });
    // Frame 2's chunk cut to 100 bytes, the rest of its place filler, while
    // the index still claims a whole frame there.
    EditAvi(raw, dir_ / "short-chunk-indexed.avi", [](std::vector<uint8_t>& b) {
        const size_t chunk = VideoChunks(b).at(2);
        const uint32_t size = LittleEndian32(b, chunk + 4);
        PutLittleEndian32(b, chunk + 4, 100);
        std::copy_n("JUNK", 4, b.begin() + static_cast<long>(chunk + 8 + 100));
        PutLittleEndian32(b, chunk + 8 + 104, size - 100 - 8);
    });
    // A second format, for rows stored top row first, in the header's filler.
    EditAvi(raw, dir_ / "two-formats.avi", [](std::vector<uint8_t>& b) {
        const size_t strf = FindChunk(b, "strf");
        const size_t junk = FindChunk(b, "JUNK");
        ASSERT_TRUE(strf && junk > strf && LittleEndian32(b, strf + 4) == 40 && LittleEndian32(b, junk + 4) > 56);
        const uint32_t junkSize = LittleEndian32(b, junk + 4);
        std::copy_n(b.begin() + static_cast<long>(strf), 48, b.begin() + static_cast<long>(junk));
        PutLittleEndian32(b, junk + 16,
                          static_cast<uint32_t>(-static_cast<int32_t>(LittleEndian32(b, junk + 16))));
        std::copy_n("JUNK", 4, b.begin() + static_cast<long>(junk + 48));
        PutLittleEndian32(b, junk + 52, junkSize - 48);
    });
    PatchAvi(sample, dir_ / "unknown-fourcc.avi", [](std::vector<uint8_t>& b, const AviHeaderFields& f) {
        for (size_t at : {f.strh + 4, f.strf + 16})  // fccHandler, biCompression
            for (int i = 0; i < 4; ++i)
                b[at + size_t(i)] = 'Z';
    });
    // What FFmpeg reads besides AVI.
    Ffmpeg("-i " + In("sample.avi") + " -c:v mpeg4 -q:v 2 " + In("video.mp4"));
    Ffmpeg("-i " + In("sample.avi") + " -c:v mjpeg " + In("video.mov"));
    Ffmpeg("-i " + In("sample.avi") + " -c:v ffv1 " + In("video.mkv"));
    Ffmpeg("-i " + In("sample.avi") + " -frames:v 1 " + In("single.png"));

    const auto avi = [&](const std::string& name) { return In(name) + " -q " + kCrop; };
    const std::vector<Case> cases = {
        {"zero-byte file", avi("zero-bytes.avi"), 1, "Invalid data found", "", "zero-bytes.avi"},
        {"text named .avi", avi("text.avi"), 1, "Invalid data found", "", "text.avi"},
        {"cut in the frame data", avi("truncated.avi"), 0, "", " of 6 promised", ""},
        {"header claims 100000 × 100000", avi("huge-frames.avi"), 1, "100000 × 100000 pixels", "",
         "huge-frames.avi", 0},
        // The index lists every frame: the header's count was only an estimate.
        {"header claims 2^31 frames", avi("2^31-frames.avi"), 0, "", "6 of 6", "", 6},
        {"audio only", avi("audio-only.avi"), 1, "holds no video stream", "", "audio-only.avi", 0},
        {"no frames", avi("no-frames.avi"), 1, "the input holds no frame", "no frame was written", "no-frames.avi",
         0},
        {"8-bit palette", avi("palette-8-bit.avi"), 0, "", "6 of 6", "", 6},
        {"16-bit RGB555", avi("rgb555.avi"), 0, "", "6 of 6", "", 6},
        {"top-down rows", avi("top-down.avi"), 0, "", "6 of 6", "", 6},
        {"width 1", avi("width-1.avi"), 0, "", "3 of 3", "", 3},
        {"width 3", avi("width-3.avi"), 0, "", "3 of 3", "", 3},
        {"width 641", avi("width-641.avi"), 0, "", "3 of 3", "", 3},
        {"1 × 1 frames", avi("1x1.avi"), 0, "", "3 of 3", "", 3},
        {"corrupt MJPEG packet at frame 20", avi("mjpeg-damaged.avi"), 0, "decoding frame 20 of",
         "frames damaged: 1 (20)", "", 39},
        {"MPEG-4 macroblocks garbled at frame 20", avi("mpeg4-concealed.avi"), 0, "repaired by the decoder",
         "frames concealed: 1 (20)", "", 40},
        {"short raw chunk at frame 20", avi("short-chunk.avi"), 0, "decoding frame 20 of",
         "frames damaged: 1 (20)", "", 39},
        {"header counts 30 of 40 frames", avi("header-30.avi"), 0, "", "40 of 40", "", 40},
        // Frame 28 of the sample lies behind thick cloud: nothing reaches the
        // threshold, so it keeps the last centre (not the frame's corner).
        {"thick cloud", avi("long.avi"), 0, "", "frames without the object, kept at the last centre: 1 (28)", "",
         40},
        {"thick cloud, drops on a fall", avi("long.avi") + " --drop-on-fall", 0, "", "frames dropped: 1", "", 39},
        {"second RIFF part beyond the header's count", avi("avix.avi"), 0, "", "9 of 9", "", 9},
        {"empty chunk for a dropped frame", avi("empty-marker.avi"), 0, "", "empty markers skipped: 1 (3)", "", 5},
        // FFmpeg's reading, which the run follows, gives the first frame only
        // for the first two, and reads the data in order for the third.
        {"idx1 lists frame 0 six times", avi("idx1-frame-0-six-times.avi"), 0, "", "1 of 6 promised", "", 1},
        {"idx1 reversed, offsets from the file's start", avi("idx1-reversed.avi"), 0, "", "1 of 6 promised", "",
         1},
        {"idx1 entry in the header", avi("idx1-into-header.avi"), 0, "", "6 of 6", "", 6},
        {"100-byte chunk indexed as a whole frame", avi("short-chunk-indexed.avi"), 0, "decoding frame 2 of",
         "frames damaged: 1 (2)", "", 5},
        {"two formats in the stream", avi("two-formats.avi"), 0, "", "6 of 6", "", 6},
        {"unknown FourCC", avi("unknown-fourcc.avi"), 1, "unknown codec (FourCC 'ZZZZ')", "", "unknown-fourcc.avi",
         0},
        {"MP4", avi("video.mp4"), 0, "", "6 of 6", "", 6},
        {"MOV", avi("video.mov"), 0, "", "6 of 6", "", 6},
        {"MKV", avi("video.mkv"), 0, "", "6 of 6", "", 6},
        {"single PNG image", avi("single.png"), 0, "", "1 of 1", "", 1},
    };
    RunCases(cases, [&](const std::string& args) { return Cli(args); });
}

// ------------------------------------------------------------- SER input

/// What a SER capture's trailer holds, eight bytes a frame.
enum class SerTimes {
    None,
    Rising,      ///< in 2022, a thirtieth of a second apart
    Zero,        ///< a writer's "no times"
    Decreasing,  ///< the rising ones backwards
    Samples,     ///< bytes such as a frame's samples hold, far outside any sane date
};

int64_t SerTime(int i) { return 638000000000000000 + 333333 * int64_t(i); }

/// A 64 × 48 mono 8-bit SER capture of `frames` frames of Picture()'s
/// square whose header counts `counted`, then `partial` bytes of one more
/// frame and a trailer of `timed` times (0: none).
std::vector<uint8_t> SerCapture(int frames, int counted, SerTimes times, int timed = 0, size_t partial = 0)
{
    SerHeader header;
    header.width = 64;
    header.height = 48;
    header.pixelDepth = 8;
    header.frameCount = counted;
    const auto start = header.bytes();
    std::vector<uint8_t> b(start.begin(), start.end());
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> bgr = Picture(64, 48, i);
        for (size_t p = 0; p < bgr.size(); p += 3)
            b.push_back(bgr[p]);
    }
    b.insert(b.end(), partial, 0x55);
    for (int i = 0; times != SerTimes::None && i < timed; ++i) {
        uint64_t time = uint64_t(SerTime(i));
        if (times == SerTimes::Zero)
            time = 0;
        else if (times == SerTimes::Decreasing)
            time = uint64_t(SerTime(timed - i));
        else if (times == SerTimes::Samples)
            time = 0x1124101c1c1c1819 + uint64_t(i);
        for (int k = 0; k < 8; ++k)
            b.push_back(uint8_t(time >> (8 * k)));
    }
    return b;
}

/// The times of a SER output's trailer, each as the input held it: none
/// without a trailer.
std::vector<int64_t> OutputTimes(const fs::path& ser)
{
    SerReader reader(ser.string());
    std::vector<int64_t> times;
    for (uint32_t i = 0; reader.hasTrailer() && i < reader.wholeFrames(); ++i)
        times.push_back(reader.frameTime(i).value_or(-1));
    return times;
}

// The header's frame count and the trailer of times are claims the bytes
// must bear out: whole frames past the count are read and said, and an
// output's trailer holds the input's times or none, never samples.
TEST_F(RobustnessTest, SerCapturesWhoseCountOrTrailerDoNotFit)
{
    struct SerCase {
        Case run;
        std::vector<uint8_t> bytes;
        std::vector<int64_t> outputTimes;
    };
    std::vector<int64_t> rising, zeros(6, 0);
    for (int i = 0; i < 6; ++i)
        rising.push_back(SerTime(i));
    const std::string undercount = "frames beyond the header's count: the header counts 4, the file holds 6";
    const std::vector<SerCase> cases = {
        {{"trailer that fits its frames", "", 0, "", "6 of 6", "", 6},
         SerCapture(6, 6, SerTimes::Rising, 6),
         rising},
        {{"trailer of zeros", "", 0, "", "6 of 6", "", 6}, SerCapture(6, 6, SerTimes::Zero, 6), zeros},
        {{"trailer of sample bytes", "", 0, "", "6 of 6", "", 6}, SerCapture(6, 6, SerTimes::Samples, 6), {}},
        {{"times going back", "", 0, "", "6 of 6", "", 6}, SerCapture(6, 6, SerTimes::Decreasing, 6), {}},
        {{"header counts 4 of 6 frames, no trailer", "", 0, "", undercount, "", 6},
         SerCapture(6, 4, SerTimes::None),
         {}},
        {{"header counts 4 of 6 frames, trailer for 6", "", 0, "", undercount, "", 6},
         SerCapture(6, 4, SerTimes::Rising, 6),
         rising},
        {{"a partial frame after the counted ones", "", 0, "", "6 of 6", "", 6},
         SerCapture(6, 6, SerTimes::None, 0, 64 * 48 / 2),
         {}},
        {{"header counts 8, the file holds 6", "", 0, "", "6 of 8 promised", "", 6},
         SerCapture(6, 8, SerTimes::None),
         {}},
    };
    std::vector<Case> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "capture-" + std::to_string(i);
        WriteBytes(dir_ / (name + ".ser"), cases[i].bytes);
        runs.push_back(cases[i].run);
        runs.back().args = In(name + ".ser") + " -q --codec ser -o " + In(name + "-out") + " " + kCrop;
    }
    RunCases(runs, [&](const std::string& args) { return Cli(args); });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].run.name);
        const fs::path output = dir_ / ("capture-" + std::to_string(i) + "-out.ser");
        ASSERT_TRUE(fs::exists(output));
        EXPECT_EQ(OutputTimes(output), cases[i].outputTimes);
    }
}

// ------------------------------------------------------ image-folder input

TEST_F(RobustnessTest, DamagedAndUnusualImageFolders)
{
    // Each folder: img1 and img3 good; the case's file between them, so a
    // failure there comes after one written frame.
    const auto folder = [&](const std::string& name) {
        const fs::path path = dir_ / name;
        fs::create_directories(path);
        WritePng(path / "img1.png", 64, 48, 0);
        WritePng(path / "img3.png", 64, 48, 2);
        return path;
    };
    fs::create_directories(dir_ / "empty");

    std::vector<uint8_t> corrupt = Jpeg(64, 48, 1, JpegKind::Baseline);
    for (size_t i = corrupt.size() / 4; i < corrupt.size() - 2; ++i)  // tables and data scrambled
        corrupt[i] = static_cast<uint8_t>(corrupt[i] * 7 + 13);
    WriteBytes(folder("corrupt-jpeg") / "img2.jpg", corrupt);

    WritePng(dir_ / "whole.png", 64, 48, 1);
    const std::string whole = ReadText(dir_ / "whole.png");
    WriteText(folder("truncated-png") / "img2.png", whole.substr(0, whole.size() / 2));

    folder("png-16-bit");
    Ffmpeg("-i " + In("whole.png") + " -pix_fmt rgb48be " + In("png-16-bit/img2.png"));
    folder("png-grey-alpha");
    Ffmpeg("-i " + In("whole.png") + " -pix_fmt ya8 " + In("png-grey-alpha/img2.png"));
    folder("png-palette");
    Ffmpeg("-i " + In("whole.png") + " -pix_fmt pal8 " + In("png-palette/img2.png"));
    folder("png-interlaced");
    Ffmpeg("-i " + In("whole.png") + " -flags +ildct " + In("png-interlaced/img2.png"));
    WriteBytes(folder("jpeg-progressive") / "img2.jpg", Jpeg(64, 48, 1, JpegKind::Progressive));
    WriteBytes(folder("jpeg-cmyk") / "img2.jpg", Jpeg(64, 48, 1, JpegKind::Cmyk));
    WriteBytes(folder("png-huge") / "img2.png", PngClaiming(100000, 100000));
    WriteText(folder("zero-byte-file") / "img2.png", "");
    WriteText(folder("text-file") / "img2.txt", "exposure 5 ms, gain 300\n");
    fs::create_directories(folder("subfolder") / "img2");
    WritePng(folder("subfolder") / "img2" / "inner.png", 64, 48, 1);
    WritePng(folder("sizes") / "img2.png", 200, 150, 1);
    WritePng(dir_ / "sizes" / "img4.png", 30, 20, 3);
    WritePng(folder("case") / "IMG2.png", 64, 48, 1);
    WritePng(dir_ / "case" / "img2.png", 64, 48, 4);
    WritePng(folder("non-ascii") / "img2 кадр 木星.png", 64, 48, 1);
    WritePng(dir_ / "non-ascii" / "img2\xff\xfe.png", 64, 48, 3);
    ASSERT_EQ(mkfifo((folder("named-pipe") / "img2.png").c_str(), 0600), 0);
    folder("other-files");
    for (const char* name : {"Thumbs.db", "desktop.ini", ".DS_Store", "._img2.png", "capture-settings.txt",
                             "IMG_0002.CR2", "IMG_0002.xmp"})
        WriteText(dir_ / "other-files" / name, "not a picture\n");
    // ffmpeg's frame%d.png: frame10 comes after frame2 (its size tells it).
    fs::create_directories(dir_ / "natural-order");
    WritePng(dir_ / "natural-order" / "frame1.png", 64, 48, 0);
    WritePng(dir_ / "natural-order" / "frame2.png", 64, 48, 1);
    WritePng(dir_ / "natural-order" / "frame10.png", 30, 20, 2);

    const auto run = [&](const std::string& name) { return In(name) + " -q " + kCrop; };
    const std::vector<Case> cases = {
        {"empty folder", run("empty"), 1, "the input holds no frame", "no frame was written", "empty", 0},
        {"corrupt JPEG", run("corrupt-jpeg"), 0, "decoding frame 1", "frames damaged: 1 (1)", "img2.jpg", 2},
        {"truncated PNG", run("truncated-png"), 0, "decoding frame 1", "frames damaged: 1 (1)", "img2.png", 2},
        {"16-bit PNG", run("png-16-bit"), 0, "", "3 of 3", "", 3},
        {"grey and alpha PNG", run("png-grey-alpha"), 0, "", "3 of 3", "", 3},
        {"palette PNG", run("png-palette"), 0, "", "3 of 3", "", 3},
        {"interlaced PNG", run("png-interlaced"), 0, "", "3 of 3", "", 3},
        {"progressive JPEG", run("jpeg-progressive"), 0, "", "3 of 3", "", 3},
        {"CMYK JPEG", run("jpeg-cmyk"), 0, "", "3 of 3", "", 3},
        // Refused before decoding: no frame buffer can describe it (over 4 GiB).
        {"PNG header claims 100000 × 100000", run("png-huge"), 0, "100000 × 100000 picture is larger than a frame",
         "frames damaged: 1 (1)", "img2.png", 2},
        {"zero-byte file", run("zero-byte-file"), 0, "neither a PNG nor a JPEG", "frames damaged: 1 (1)",
         "img2.png", 2},
        {"text file", run("text-file"), 0, "1 file that is not a PNG, JPEG or FITS image was left out",
         "other files left out: 1", "", 2},
        // Reading a pipe would wait for a writer for ever.
        {"named pipe named like a picture", run("named-pipe"), 0,
         "1 file that is not a PNG, JPEG or FITS image was left out", "other files left out: 1", "", 2},
        {"files that are not images", run("other-files"), 0, "7 files that are not PNG, JPEG or FITS images",
         "other files left out: 7", "", 2},
        {"names numbered frame1, frame2, frame10", run("natural-order"), 0, "frame10.png' is 30 × 20",
         "frames of another size: 1 (2)", "", 2},
        {"subfolder", run("subfolder"), 0, "", "2 of 2", "", 2},
        {"different sizes", run("sizes"), 0, "is 200 × 150 pixels, the run's frames are 64 × 48",
         "frames of another size: 2 (1, 3)", "", 2},
        {"names differing in case", run("case"), 0, "", "4 of 4", "", 4},
        {"non-ASCII names", run("non-ascii"), 0, "", "4 of 4", "", 4},
    };
    RunCases(cases, [&](const std::string& args) { return Cli(args); });
}

// ----------------------------------------------------------------- settings

TEST_F(RobustnessTest, EveryNumericOptionWithHostileText)
{
    Sample("sample.avi", 64, 48, 4);
    struct Option {
        std::string name;
        bool integer;
    };
    const std::vector<Option> options = {{"crop-width", true},
                                         {"crop-height", true},
                                         {"fps", true},
                                         {"brightness-factor", false},
                                         {"search-factor", false},
                                         {"fall-factor", false},
                                         {"drop-fall-factor", false}};
    std::vector<Case> cases;
    // A refused text is named with its option, and so is a frame rate below
    // 1; a crop refused for its size names the crop size.
    const auto add = [&](const std::string& option, const std::string& text, int status, const std::string& reason,
                         const std::string& names) {
        Case c{"--" + option + " \"" + text + "\"",
               In("sample.avi") + " -q -o " + In("out") + " --" + option + " '" + text + "'",
               status,
               reason,
               "",
               names,
               -1,
               40,
               40};
        const int typed = text == " 40 " ? 40 : text == "1" || text == "2" ? 2 : 40;
        if (option == "crop-width")
            c.cropWidth = typed;
        if (option == "crop-height")
            c.cropHeight = typed;
        cases.push_back(c);
    };
    for (const Option& o : options) {
        const std::string number = o.integer ? "an integer" : "a decimal number";
        const std::string option = "--" + o.name;
        add(o.name, "", 1, "\"\" is not " + number, option);
        add(o.name, "abc", 1, "\"abc\" is not " + number, option);
        add(o.name, "1,5,5", 1, "\"1,5,5\" is not " + number, option);
        add(o.name, " 40 ", 0, "", "");
        if (o.integer) {
            add(o.name, "99999999999", 1, "in the 32-bit range", option);
            add(o.name, "1e39", 1, "\"1e39\" is not an integer", option);
        } else {
            add(o.name, "99999999999", 0, "", "");
            add(o.name, "1e39", 1, "within the range of a 32-bit float", option);
        }
        if (o.name.rfind("crop", 0) == 0)
            add(o.name, "-5", 1, "is empty", "crop size");
        else if (o.integer)
            add(o.name, "-5", 1, "\"-5\" is not a positive number", option);
        else
            add(o.name, "-5", 0, "", "");
    }
    for (const char* option : {"crop-width", "crop-height"}) {
        add(option, "0", 1, "is empty: width and height must be at least 1", "crop size");
        add(option, "1", 0, "", "");
        add(option, "2", 0, "", "");
        add(option, "100000", 1, "at most 65535", "crop size");
    }
    cases.push_back({"crop of 40000 × 40000 (over 4 GiB a frame)",
                     In("sample.avi") + " -q -o " + In("out") + " --crop-width 40000 --crop-height 40000", 1,
                     "more than an AVI frame can hold (4 GiB)", "", "crop of 40000 × 40000"});
    RunCases(cases, [&](const std::string& args) { return Cli(args); });
}

// A frame rate below 1 is refused before any file exists, whatever the
// output: an AVI, raw or compressed, or a SER file, which keeps frame times
// and no rate.
TEST_F(RobustnessTest, AFrameRateBelowOneIsRefusedForEveryOutputBeforeAnyFile)
{
    Sample("sample.avi", 64, 48, 4);
    std::vector<Case> cases;
    for (const std::string codec : {"raw", "mjpeg", "ser"})
        for (const std::string fps : {"0", "-5"})
            cases.push_back({"--codec " + codec + " --fps " + fps,
                             In("sample.avi") + " -q -o " + In("out") + " --codec " + codec + " --fps " + fps, 1,
                             "--fps: \"" + fps + "\" is not a positive number", "", "--fps", 0, 40, 40});
    RunCases(cases, [&](const std::string& args) { return Cli(args); });
    EXPECT_FALSE(fs::exists(dir_ / "out.avi"));
    EXPECT_FALSE(fs::exists(dir_ / "out.ser"));
}

TEST_F(RobustnessTest, OutputStemsThatCannotBeWritten)
{
    Sample("sample.avi", 64, 48, 3);
    const std::string longStem = std::string(300, 's');
    const std::vector<Case> cases = {
        {"folder that does not exist", In("sample.avi") + " -q -o " + In("no/such/folder/out"), 1,
         "No such file or directory", "Error", "no/such/folder/out.avi", 0, 40, 40},
        {"stem of 300 characters", In("sample.avi") + " -q -o " + In(longStem), 1, "File name too long", "Error",
         longStem + ".avi", 0, 40, 40},
    };
    RunCases(cases, [&](const std::string& args) { return Cli(args); });
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(RobustnessTest, OutputStemInAReadOnlyFolder)
{
    Sample("sample.avi", 64, 48, 3);
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() == 0) {
        // Permission bits do not stop root; the immutable flag does, where
        // the file system has it.
        if (!SetImmutable(locked, true))
            GTEST_SKIP() << "running as root on a file system without the immutable flag: the folder cannot be "
                            "made unwritable";
        immutable_.push_back(locked);
    }
    RunCases({{"read-only folder", In("sample.avi") + " -q -o " + In("locked/out"), 1, "creating", "Error",
               "locked/out.avi", 0, 40, 40}},
             [&](const std::string& args) { return Cli(args); });
    EXPECT_TRUE(fs::is_empty(locked));
}

// ------------------------------------------------------ faults while writing

/// Offset of the first chunk inside the movi list of a (possibly unfinished)
/// AVI file, or 0 when the list has not begun.
size_t FirstFrameOffset(const fs::path& avi)
{
    const std::string bytes = ReadText(avi);
    const size_t movi = bytes.find("movi");
    return movi == std::string::npos ? 0 : movi + 4;
}

TEST_F(RobustnessTest, AFullFileSystemEndsTheRunWithTheFramesBeforeItReadable)
{
    Sample("sample.avi", 64, 48, 40);
    // RLIMIT_FSIZE of 40 KiB: room for the header and some 40 × 40 frames,
    // then every write fails with EFBIG, as on a file system that filled up.
    ChildOptions limited;
    limited.fileSizeLimit = 40960;
    struct Output {
        std::string name;
        std::string args;
        size_t files;
    };
    const std::vector<Output> outputs = {
        {"uncompressed colour", "", 1},
        {"uncompressed per channel", " --per-channel", 3},
        {"ffv1", " --codec ffv1", 1},
    };
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        const ChildResult run =
            Cli(In("sample.avi") + " -q --crop-width 40 --crop-height 40 -o " + In("out") + o.args, limited);
        ExpectNoCrashNoHang(run);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("result: Error"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("sample.avi"), std::string::npos) << run.err;
        const Summary summary = ParseSummary(run.out);
        ASSERT_EQ(summary.written.size(), o.files) << run.out;
        std::string frames;
        for (const auto& [file, count] : summary.written) {
            EXPECT_GE(count, 3) << file;
            // The frame whose write failed is processed but not in the file.
            EXPECT_EQ(count, summary.processed - 1) << file << "\n" << run.out;
            frames += std::to_string(count) + " ";
        }
        ExpectWrittenFramesReadable(summary, 40, 40);
        RecordProperty(o.name, "exit " + std::to_string(run.exitCode) + "; frames written " + frames + "of " +
                                   std::to_string(summary.processed) + " processed");
        for (const auto& file : summary.written)
            fs::remove(file.first);
    }
}

TEST_F(RobustnessTest, ACaptureCutInsideItsLastFrameEndsAtItsLastWholeFrame)
{
    // 8-bit paletted captures, as monochrome planetary cameras write them,
    // cut inside the data of their last frame: the cut frame is not a frame.
    Sample("sample.avi", 64, 48, 4);
    Ffmpeg("-i " + In("sample.avi") + " -c:v rawvideo -pix_fmt pal8 " + In("paletted.avi"));
    const std::string bytes = ReadText(dir_ / "paletted.avi");
    // The last frame chunk is the last "00dc" before the index, whose
    // entries repeat the tag.
    const size_t index = bytes.rfind("idx1");
    ASSERT_NE(index, std::string::npos);
    const size_t lastChunk = bytes.rfind("00dc", index);
    ASSERT_NE(lastChunk, std::string::npos);
    fs::resize_file(dir_ / "paletted.avi", lastChunk + 8 + 64 * 48 / 3);  // a third of the last frame's rows
    const ChildResult run = Cli(In("paletted.avi") + " -q " + kCrop);
    ExpectNoCrashNoHang(run);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const Summary summary = ParseSummary(run.out);
    EXPECT_EQ(summary.processed, 3) << run.out;
    EXPECT_NE(run.out.find("3 of 4 promised"), std::string::npos) << run.out;
    ExpectWrittenFramesReadable(summary, 16, 16);
}

/// Sends `signal` once the output holds at least `frames` frames of
/// `chunkBytes` each; records when it was sent and the frames on disk then.
struct SignalMidRun {
    fs::path output;
    int signal;
    long frames;
    long chunkBytes;
    bool sent = false;
    long onDiskBeforeSignal = 0;

    void operator()(test::Child& child)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            std::error_code error;
            const auto size = fs::file_size(output, error);
            const size_t first = error ? 0 : FirstFrameOffset(output);
            if (first > 0 && size > first) {
                const long onDisk = static_cast<long>((size - first) / static_cast<size_t>(chunkBytes));
                if (onDisk >= frames) {
                    onDiskBeforeSignal = onDisk;
                    sent = child.Signal(signal);
                    return;
                }
            }
            if (!child.running())
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
};

size_t CsvRows(const fs::path& csv)
{
    std::istringstream lines(ReadText(csv));
    std::string line;
    size_t rows = 0;
    std::getline(lines, line);  // header
    while (std::getline(lines, line))
        rows += !line.empty();
    return rows;
}

// Ctrl-C in a terminal and a service manager's stop: each acts as Stop.
TEST_F(RobustnessTest, StopSignalsActAsStopAndLeaveACompleteFile)
{
    Sample("long.avi", 320, 240, 2000);
    const fs::path output = dir_ / "long_crop.avi";
    for (const auto& [signalNumber, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        fs::remove(output);
        SignalMidRun signal{output, signalNumber, 5, 8 + 40 * 40 * 3};
        const ChildResult run =
            Cli(In("long.avi") + " -q --crop-width 40 --crop-height 40 --frames-csv " + In("f.csv"), {},
                std::ref(signal));
        ExpectNoCrashNoHang(run);
        ASSERT_TRUE(signal.sent) << "the run ended before the signal";
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("result: AVI created"), std::string::npos) << run.out;
        const Summary summary = ParseSummary(run.out);
        EXPECT_LT(summary.processed, 2000) << "the run ended before the signal";
        EXPECT_NE(run.out.find("frames processed: " + std::to_string(summary.processed) + " of 2000"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(static_cast<long>(CsvRows(dir_ / "f.csv")), summary.processed);
        ASSERT_EQ(summary.written.size(), 1u) << run.out;
        EXPECT_EQ(summary.written[0].second, summary.processed - summary.dropped);
        ExpectWrittenFramesReadable(summary, 40, 40);
        RecordProperty(name, "exit " + std::to_string(run.exitCode) + "; frames on disk at the signal " +
                                 std::to_string(signal.onDiskBeforeSignal) + "; processed " +
                                 std::to_string(summary.processed) + "; written " +
                                 std::to_string(summary.written[0].second));
    }
}

TEST_F(RobustnessTest, SigkillLeavesEveryFlushedFrameReadable)
{
    Sample("long.avi", 320, 240, 2000);
    const fs::path output = dir_ / "long_crop.avi";
    const fs::path csv = dir_ / "f.csv";
    SignalMidRun signal{output, SIGKILL, 5, 8 + 40 * 40 * 3};
    const ChildResult run =
        Cli(In("long.avi") + " -q --crop-width 40 --crop-height 40 --frames-csv " + In("f.csv"), {},
            std::ref(signal));
    ASSERT_TRUE(signal.sent) << "the run ended before the signal";
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.signal, SIGKILL);

    // The frames log is flushed row by row, before its frame is written:
    // every logged frame but the one in progress is in the AVI.
    const long logged = static_cast<long>(CsvRows(csv));
    const Readback back = ReadBack(output);
    EXPECT_EQ(back.error, "");
    EXPECT_GE(back.frames, signal.onDiskBeforeSignal);
    EXPECT_GE(back.frames, logged - 1) << "frames logged: " << logged;
    EXPECT_LE(back.frames, logged);
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 40);
    RecordProperty("SIGKILL", "frames on disk at the signal " + std::to_string(signal.onDiskBeforeSignal) +
                                  "; logged " + std::to_string(logged) + "; readable " +
                                  std::to_string(back.frames));
}

}  // namespace
}  // namespace tessavo
