// Crops written as folders of pictures (TIFF, FITS, PNG): every sample
// format a run writes must read back as the crops that went in, top row
// first, through independent readers (FFmpeg for TIFF and PNG, libtiff's
// tiffinfo for the TIFF tags, astropy for FITS) and, where we read the
// format, through our own; the names, the folder, the frame times and the
// refusals are the writer's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Child.h"
#include "VideoTestSupport.h"
#include "video/fits/FitsPicture.h"
#include "video/fits/FitsTime.h"
#include "video/images/PngDecoder.h"
#include "video/OutputFile.h"
#include "video/sequence/SequenceWriter.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

/// A crop of `layout` whose every sample differs from its neighbours and
/// uses the top of its significant bits.
PackedDib Crop(int32_t w, int32_t h, const PixelLayout& layout, int seed)
{
    PackedDib crop = AllocPackedDib(uint32_t(w), h, layout.bitCount());
    crop.setLayout(layout);
    // The largest value is 2^significantBits − 1, for example 4095 for 12 of 16 bits. Every sample
    // lies from 0 to that value.
    const uint32_t largest = (1u << layout.significantBits) - 1;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = crop.pixels() + size_t(y) * crop.stride();
        // One row holds w × samplesPerPixel samples, for example 21 for a 7-wide colour crop.
        for (uint32_t s = 0; s < uint32_t(w) * layout.samplesPerPixel(); ++s) {
            // Sample 0 of buffer row 0 takes the largest value, so the top significant bit is
            // always present. With 8 bits, s = 1, y = 0 and seed 1, the value is (37 + 7) % 256 =
            // 44.
            const uint32_t v =
                s == 0 && y == 0 ? largest : (s * 37 + uint32_t(y) * 101 + uint32_t(seed) * 7) % (largest + 1);
            // Two-byte samples are stored as native 16-bit words, the same way FileSamples reads
            // them back.
            if (layout.bytesPerSample == 2)
                reinterpret_cast<uint16_t*>(row)[s] = uint16_t(v);
            else
                row[s] = uint8_t(v);
        }
    }
    return crop;
}

/// The crop's samples as picture files hold them: top row first, colour
/// R, G, B, each shifted left by `shift`.
std::vector<uint32_t> FileSamples(const PackedDib& crop, int shift = 0)
{
    const DibView view = crop.view();
    const uint32_t samples = view.layout.samplesPerPixel();
    std::vector<uint32_t> out;
    // Buffer rows are read from the last down to row 0, which gives the top-row-first order the
    // files hold.
    for (int32_t y = view.height - 1; y >= 0; --y)
        for (int32_t x = 0; x < view.width; ++x)
            for (uint32_t s = 0; s < samples; ++s) {
                // For three samples per pixel, 2 − s turns the stored B, G, R order into R, G, B.
                // With s = 0 it reads offset 2.
                const size_t at = size_t(x) * samples + (samples == 3 ? 2 - s : s);
                const uint32_t v = view.layout.bytesPerSample == 2
                                       ? reinterpret_cast<const uint16_t*>(view.row(y))[at]
                                       : view.row(y)[at];
                // The PNG test shifts by 16 − 12 = 4 for the 12-bit case, so 4095 becomes 65520.
                out.push_back(v << shift);
            }
    return out;
}

/// FFmpeg's decoding of a picture, as samples of `pixelFormat` (gray,
/// gray16le, rgb24, rgb48le).
std::vector<uint32_t> FfmpegSamples(const std::string& picture, const std::string& pixelFormat)
{
    const std::string raw = picture + ".raw";
    test::Ffmpeg({"-i", picture, "-f", "rawvideo", "-pix_fmt", pixelFormat, raw});
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // gray16le and rgb48le give two bytes per sample, while gray and rgb24 give one.
    const bool wide = pixelFormat.find("16") != std::string::npos || pixelFormat.find("48") != std::string::npos;
    std::vector<uint32_t> out;
    // For wide formats the loop needs a whole pair, so an odd last byte is dropped. Each pair is
    // read little-endian.
    for (size_t i = 0; i + (wide ? 1 : 0) < bytes.size(); i += wide ? 2 : 1)
        out.push_back(wide ? uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 : bytes[i]);
    return out;
}

/// The Python with astropy, or empty where it is not installed.
std::string AstropyPython()
{
    // Tries /usr/bin/python3 first and then python3 on the PATH, and keeps the first one that can
    // import astropy.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const test::ChildResult probe = test::Run({python, "-c", "import astropy.io.fits"});
        // The probe only counts if the child exited normally with code 0.
        if (probe.exited && probe.exitCode == 0)
            return python;
    }
    return {};
}

/// astropy's reading of a FITS file: its header facts on the first line,
/// then the samples top row first (rows as ROWORDER says), colour R, G, B.
std::string AstropyRead(const std::string& python, const std::string& path)
{
    // The first line holds BITPIX, BZERO, BAYERPAT, ROWORDER and DATE-OBS, with defaults where a
    // key is missing, and then whether EXPTIME exists. moveaxis puts a colour cube's plane axis
    // last so that samples interleave per pixel, and rows are flipped unless ROWORDER is TOP-DOWN.
    static const char* kScript = R"(
import sys, numpy as np
from astropy.io import fits
h = fits.open(sys.argv[1])[0]
k = h.header
print(k['BITPIX'], k.get('BZERO', 0), k.get('BAYERPAT', '-').strip(), k.get('ROWORDER', '-'),
      k.get('DATE-OBS', '-'), 'EXPTIME' in k)
d = h.data if h.data.ndim == 3 else h.data[None]
d = np.moveaxis(d, 0, -1)
if k.get('ROWORDER', '') != 'TOP-DOWN':
    d = d[::-1]
print(' '.join(str(int(v)) for v in d.reshape(-1)))
)";
    const test::ChildResult read = test::Run({python, "-c", kScript, path});
    // A failing script marks the case as failed, but its output is still returned and compared.
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
}

std::vector<uint32_t> Numbers(const std::string& line)
{
    std::istringstream in(line);
    std::vector<uint32_t> out;
    // Parsing stops at the first token that is not an unsigned number.
    for (uint32_t v; in >> v;)
        out.push_back(v);
    return out;
}

struct LayoutCase {
    const char* name;
    PixelLayout layout;
    const char* ffmpegFormat;
};

// Each layout is paired with the FFmpeg pixel format it is read back as. The 12-of-16 layout is
// read as gray16le.
const LayoutCase kLayouts[] = {
    {"grey 8", PixelLayout::Of(SampleKind::Mono, 1, 8), "gray"},
    {"grey 12 of 16", PixelLayout::Of(SampleKind::Mono, 2, 12), "gray16le"},
    {"mosaic GRBG 16", PixelLayout::Of(SampleKind::Mosaic, 2, 16, MosaicPattern::GRBG), "gray16le"},
    {"mosaic BGGR 8", PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::BGGR), "gray"},
    {"colour 8", PixelLayout::Bgr24(), "rgb24"},
    {"colour 16", PixelLayout::Of(SampleKind::Colour, 2, 16), "rgb48le"},
};

constexpr int64_t kTime = 638400000000000000;  // 2024 in 100 ns ticks since the year 1

/// Writes two crops of `layout` (odd sizes) to a sequence in `folder`.
std::vector<PackedDib> WriteTwo(const std::string& folder, PictureFormat format, const PixelLayout& layout)
{
    SequenceWriter writer(folder, format);
    std::vector<PackedDib> crops;
    for (int i = 0; i < 2; ++i) {
        // Odd sizes of 7 × 5 are used, and the second frame is stamped 1234567 ticks after the
        // first.
        crops.push_back(Crop(7, 5, layout, i));
        EXPECT_TRUE(writer.AddFrame(crops.back(), kTime + 1234567 * i)) << writer.failureReason();
    }
    EXPECT_TRUE(writer.Complete());
    EXPECT_EQ(writer.framesWritten(), 2u);
    return crops;
}

TEST(SequenceWriter, TiffPicturesReadBackThroughTiffinfoAndFfmpeg)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("crop");
        const std::vector<PackedDib> crops = WriteTwo(folder, PictureFormat::Tiff, c.layout);
        for (size_t i = 0; i < crops.size(); ++i) {
            // The pictures are named after the folder's last component, with a five-digit number
            // that starts at 1.
            const std::string picture = folder + "/crop_0000" + std::to_string(i + 1) + ".tif";
            const test::ChildResult info = test::Run({"tiffinfo", picture});
            ASSERT_EQ(info.exitCode, 0) << info.err;
            const bool colour = c.layout.kind == SampleKind::Colour;
            // Bits/Sample reports the storage width, 8 or 16, so the 12-of-16 crop is expected as
            // 16.
            EXPECT_NE(info.out.find("Bits/Sample: " + std::to_string(8 * c.layout.bytesPerSample)),
                      std::string::npos)
                << info.out;
            EXPECT_NE(info.out.find(colour ? "Photometric Interpretation: RGB color"
                                           : "Photometric Interpretation: min-is-black"),
                      std::string::npos)
                << info.out;
            // TIFF is compared unshifted: the 12-bit samples are stored exactly as written.
            EXPECT_EQ(FfmpegSamples(picture, c.ffmpegFormat), FileSamples(crops[i]));
        }
    }
}

TEST(SequenceWriter, PngPicturesReadBackThroughFfmpegAndOurReader)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("crop");
        const std::vector<PackedDib> crops = WriteTwo(folder, PictureFormat::Png, c.layout);
        // The shift is 16 − 12 = 4 for the 12-of-16 layout and 0 for every other layout, so only
        // that case reaches our own reader.
        const int shift = 8 * c.layout.bytesPerSample - c.layout.significantBits;
        for (size_t i = 0; i < crops.size(); ++i) {
            const std::string picture = folder + "/crop_0000" + std::to_string(i + 1) + ".png";
            // FFmpeg ignores sBIT: it sees the samples scaled up to 16 bits.
            EXPECT_EQ(FfmpegSamples(picture, c.ffmpegFormat), FileSamples(crops[i], shift));
            // Ours keeps 16-bit samples by their sBIT (the 12-bit case).
            if (shift > 0) {
                std::ifstream in(picture, std::ios::binary);
                const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
                PackedDib read;
                ASSERT_TRUE(DecodePngSignificantBits(bytes.data(), bytes.size(), read));
                // For the layout to come back equal, the sBIT chunk has to restore 12 significant
                // bits.
                EXPECT_EQ(read.layout(), c.layout);
                EXPECT_EQ(FileSamples(read), FileSamples(crops[i]));
            }
        }
    }
}

TEST(SequenceWriter, FitsPicturesReadBackThroughAstropyAndOurReader)
{
    const std::string python = AstropyPython();
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("crop");
        const std::vector<PackedDib> crops = WriteTwo(folder, PictureFormat::Fits, c.layout);
        for (size_t i = 0; i < crops.size(); ++i) {
            const std::string picture = folder + "/crop_0000" + std::to_string(i + 1) + ".fits";
            std::ifstream in(picture, std::ios::binary);
            const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
            PackedDib read;
            const FitsFacts facts = DecodeFits(bytes.data(), bytes.size(), read);
            EXPECT_EQ(read.layout().kind, c.layout.kind);
            EXPECT_EQ(read.layout().pattern, c.layout.pattern);
            EXPECT_EQ(FileSamples(read), FileSamples(crops[i]));
            // The frame time passed to AddFrame must come back from the file exactly, to the tick.
            EXPECT_EQ(facts.time, kTime + 1234567 * int64_t(i));
            // Without astropy, only our reader checks the file.
            if (python.empty())
                continue;
            const std::string text = AstropyRead(python, picture);
            const size_t lineEnd = text.find('\n');
            std::istringstream header(text.substr(0, lineEnd));
            std::string bitpix, zero, pattern, rowOrder, date, exposure;
            // The six header facts are read as separate words, which works because DATE-OBS
            // contains no spaces.
            header >> bitpix >> zero >> pattern >> rowOrder >> date >> exposure;
            EXPECT_EQ(bitpix, c.layout.bytesPerSample == 2 ? "16" : "8");
            EXPECT_EQ(zero, c.layout.bytesPerSample == 2 ? "32768" : "0");
            EXPECT_EQ(pattern, c.layout.kind != SampleKind::Mosaic       ? "-"
                               : c.layout.pattern == MosaicPattern::GRBG ? "GRBG"
                                                                         : "BGGR");
            EXPECT_EQ(rowOrder, "TOP-DOWN");
            EXPECT_EQ(date, FitsDateFromTicks(kTime + 1234567 * int64_t(i)));
            // Python prints "False" because no EXPTIME key is expected.
            EXPECT_EQ(exposure, "False");
            EXPECT_EQ(Numbers(text.substr(lineEnd + 1)), FileSamples(crops[i]));
        }
    }
    // The skip comes after the loop, so our reader's checks still count before the test is marked
    // as skipped.
    if (python.empty())
        GTEST_SKIP() << "astropy is not installed: the FITS files were read back by our reader only";
}

TEST(SequenceWriter, NamesFramesInOrderLeavesOnlyWholePicturesAndRefusesOtherFrames)
{
    TempDir dir;
    const std::string folder = dir.file("jupiter_crop");
    SequenceWriter writer(folder, PictureFormat::Tiff);
    const PixelLayout mono = PixelLayout::Of(SampleKind::Mono, 1, 8);
    // The folder is only created when the first frame arrives.
    EXPECT_FALSE(fs::exists(folder)) << "nothing before the first frame";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.AddFrame(Crop(6, 4, mono, i), std::nullopt));
    EXPECT_FALSE(writer.AddFrame(Crop(8, 4, mono, 0), std::nullopt)) << "another size";
    EXPECT_FALSE(writer.AddFrame(Crop(6, 4, PixelLayout::Bgr24(), 0), std::nullopt)) << "another layout";
    // Refusing a frame of another size or layout does not put the writer into a failed state.
    EXPECT_TRUE(writer.IsOK());
    EXPECT_EQ(writer.framesWritten(), 3u);
    EXPECT_EQ(writer.path(), folder);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"jupiter_crop_00001.tif", "jupiter_crop_00002.tif",
                                               "jupiter_crop_00003.tif"}));
    // Index 99999 names picture 100000, so the number widens past five digits.
    EXPECT_EQ(writer.pictureName(99999), folder + "/jupiter_crop_100000.tif");

    // A folder that cannot be made fails the writer at its first frame; a
    // picture that cannot be written leaves no part of itself.
    SequenceWriter orphan(dir.file("no/such/crop"), PictureFormat::Png);
    // The missing parent makes folder creation fail at the first frame with ENOENT.
    EXPECT_FALSE(orphan.AddFrame(Crop(6, 4, mono, 0), std::nullopt));
    ASSERT_TRUE(orphan.failure());
    EXPECT_EQ(orphan.failure()->step, WriterStep::Create);
    EXPECT_EQ(orphan.failure()->error, ENOENT);

    const std::string readOnly = dir.file("locked");
    fs::create_directory(readOnly);
    // Read and execute only: the folder can be listed, but nothing can be created in it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {  // root writes anyway
        SequenceWriter locked(readOnly, PictureFormat::Fits);
        EXPECT_FALSE(locked.AddFrame(Crop(6, 4, mono, 0), std::nullopt));
        ASSERT_TRUE(locked.failure());
        EXPECT_EQ(locked.failure()->step, WriterStep::Frame);
        // The failed picture must leave no partial file behind.
        EXPECT_TRUE(fs::is_empty(readOnly));
    }
}

TEST(OutputFile, APictureCodecWritesTheFolderTheOptionsName)
{
    TempDir dir;
    const PixelLayout mono12 = PixelLayout::Of(SampleKind::Mono, 2, 12);
    for (const char* codec : {kTiffCodecName, kFitsCodecName, kPngCodecName}) {
        SCOPED_TRACE(codec);
        OutputOptions options;
        options.framesPerSecond = 25;
        options.pictureFolder = dir.file(std::string("out_") + codec);
        // The codec chooser ignores its arguments and always names the codec under test.
        OutputFile file(
            dir.file("out.avi"), [codec](const std::string&, int32_t) { return std::string(codec); }, options);
        ASSERT_TRUE(file.AddFrame(Crop(6, 4, mono12, 0), std::nullopt)) << file.failureReason();
        EXPECT_TRUE(file.Complete());
        EXPECT_EQ(file.path(), options.pictureFolder);
        // With a picture codec, the AVI path is never created, and the one frame becomes one
        // picture in the folder.
        EXPECT_FALSE(fs::exists(dir.file("out.avi")));
        EXPECT_EQ(std::distance(fs::directory_iterator(options.pictureFolder), fs::directory_iterator()), 1);

        // Without a folder in the options the codec cannot be used.
        OutputFile nowhere(
            dir.file("x.avi"), [codec](const std::string&, int32_t) { return std::string(codec); },
            OutputOptions{{}, false, 25});
        EXPECT_FALSE(nowhere.AddFrame(Crop(6, 4, mono12, 0), std::nullopt));
        ASSERT_TRUE(nowhere.failure());
        // This fails at the CodecUnavailable step, not at Create.
        EXPECT_EQ(nowhere.failure()->step, WriterStep::CodecUnavailable);
    }
}

TEST(FitsTime, DatesRoundTripToTheTickAndOnlyRealDatesRead)
{
    // A day is 86400 s × 10^7 = 864000000000 ticks. The last value is the final tick of the day
    // before 2000-01-01.
    for (const int64_t ticks : {int64_t{0}, int64_t{638400000000000000}, int64_t{638400000000000000} + 1,
                                int64_t{730119} * 864000000000 - 1})
        EXPECT_EQ(TicksFromFitsDate(FitsDateFromTicks(ticks)), ticks) << FitsDateFromTicks(ticks);
    // Dates are written with seven fractional digits, one for each 100 ns tick.
    EXPECT_EQ(FitsDateFromTicks(0), "0001-01-01T00:00:00.0000000");
    // 1 January 2000 is day 730119 after 1 January of the year 1.
    EXPECT_EQ(TicksFromFitsDate("2000-01-01"), int64_t{730119} * 864000000000);
    // 1.5 s is 15000000 ticks.
    EXPECT_EQ(TicksFromFitsDate("2000-01-01T00:00:01.5"), int64_t{730119} * 864000000000 + 15000000);
    // Digits beyond the seventh are truncated, not rounded: rounding would give 1234568.
    EXPECT_EQ(TicksFromFitsDate("2000-01-01T00:00:00.123456789"), int64_t{730119} * 864000000000 + 1234567);
    // The rejected strings include days that do not exist (30 February, 29 February 2001), hour
    // 24, missing seconds, a bare trailing dot, a space instead of T, and other date orders.
    for (const char* bad : {"", "2000", "2000-02-30", "2001-02-29", "2000-13-01", "2000-01-01T24:00:00",
                            "2000-01-01T00:00", "2000-01-01T00:00:00.", "2000-01-01 00:00:00", "01/02/2000"})
        EXPECT_FALSE(TicksFromFitsDate(bad)) << bad;
}

}  // namespace
}  // namespace tessavo
