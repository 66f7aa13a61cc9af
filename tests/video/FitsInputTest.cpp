// FITS pictures as input: files made here with cfitsio, of every kind a
// capture or processing program writes (8, 16 and 32-bit integers, floats,
// BZERO/BSCALE, grey, RGB cubes, mosaics with BAYERPAT and its offsets, rows
// bottom-up or top-down), must decode upright to the samples they hold;
// damaged and hostile files cost their frame, without a large allocation;
// a folder of them reads as a PNG folder does, DATE-OBS giving frame times.

#include <gtest/gtest.h>

#include <fitsio.h>

#include <cmath>
#include <fstream>

#include "VideoTestSupport.h"
#include "frame/RunError.h"
#include "video/fits/FitsPicture.h"
#include "video/fits/FitsTime.h"
#include "video/images/ImageFolderList.h"
#include "video/images/ImageFolderSource.h"

namespace tessavo {
namespace {

using test::TempDir;

/// What a test file holds: its stored values (as cfitsio writes them,
/// before BZERO/BSCALE), plane by plane, in stored row order.
struct FitsPictureRecipe {
    int bitpix = 8;
    long width = 4;
    long height = 3;
    long planes = 0;  ///< 0: a two-axis image
    std::vector<double> stored;
    std::optional<double> zero, scale, dataMin, dataMax;
    std::string bayer, rowOrder, date;
    std::optional<long> xOffset, yOffset;
};

FitsPictureRecipe Recipe(int bitpix, long width, long height, long planes, std::vector<double> stored)
{
    FitsPictureRecipe recipe;
    recipe.bitpix = bitpix;
    recipe.width = width;
    recipe.height = height;
    recipe.planes = planes;
    recipe.stored = std::move(stored);
    return recipe;
}

void WriteFits(const std::string& path, const FitsPictureRecipe& s)
{
    int status = 0;
    fitsfile* f = nullptr;
    long axes[3] = {s.width, s.height, s.planes};
    fits_create_diskfile(&f, path.c_str(), &status);
    fits_create_img(f, s.bitpix, s.planes ? 3 : 2, axes, &status);
    auto number = [&](const char* key, std::optional<double> v) {
        if (v)
            fits_write_key(f, TDOUBLE, key, &*v, nullptr, &status);
    };
    auto text = [&](const char* key, const std::string& v) {
        if (!v.empty())
            fits_write_key_str(f, key, v.c_str(), nullptr, &status);
    };
    number("BZERO", s.zero);
    number("BSCALE", s.scale);
    number("DATAMIN", s.dataMin);
    number("DATAMAX", s.dataMax);
    text("BAYERPAT", s.bayer);
    text("ROWORDER", s.rowOrder);
    text("DATE-OBS", s.date);
    if (s.xOffset)
        fits_write_key(f, TLONG, "XBAYROFF", const_cast<long*>(&*s.xOffset), nullptr, &status);
    if (s.yOffset)
        fits_write_key(f, TLONG, "YBAYROFF", const_cast<long*>(&*s.yOffset), nullptr, &status);
    // The values go in as stored: no scaling by the keys just written.
    fits_set_bscale(f, 1.0, 0.0, &status);
    std::vector<double> values = s.stored;
    fits_write_img(f, TDOUBLE, 1, LONGLONG(values.size()), values.data(), &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0) << path;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

/// The frame's samples upright, top row first, colour as R, G, B.
std::vector<uint32_t> Upright(const PackedDib& frame)
{
    const DibView view = frame.view();
    const uint32_t samples = view.layout.samplesPerPixel();
    std::vector<uint32_t> out;
    for (int32_t y = view.height - 1; y >= 0; --y)
        for (int32_t x = 0; x < view.width; ++x)
            for (uint32_t s = 0; s < samples; ++s) {
                const size_t at = size_t(x) * samples + (samples == 3 ? 2 - s : s);
                out.push_back(view.layout.bytesPerSample == 2 ? reinterpret_cast<const uint16_t*>(view.row(y))[at]
                                                              : view.row(y)[at]);
            }
    return out;
}

/// 0, 1, 2 … as stored, rows first.
std::vector<double> Ramp(size_t count, double from = 0, double step = 1)
{
    std::vector<double> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = from + step * double(i);
    return v;
}

struct InputCase {
    const char* name;
    FitsPictureRecipe recipe;
    PixelLayout layout;
    std::vector<uint32_t> upright;  ///< top row first
};

std::vector<InputCase> Cases()
{
    // 4 × 3 pictures; stored row 0 is the bottom one unless ROWORDER says
    // TOP-DOWN, so upright the rows come 2, 1, 0.
    const PixelLayout mono8 = PixelLayout::Of(SampleKind::Mono, 1, 8);
    const PixelLayout mono16 = PixelLayout::Of(SampleKind::Mono, 2, 16);
    std::vector<InputCase> cases;
    cases.push_back(
        {"8-bit grey, bottom-up", Recipe(8, 4, 3, 0, Ramp(12)), mono8, {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}});
    {
        FitsPictureRecipe s = Recipe(8, 4, 3, 0, Ramp(12));
        s.rowOrder = "TOP-DOWN";
        cases.push_back({"8-bit grey, top-down", s, mono8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
    }
    {
        FitsPictureRecipe s = Recipe(16, 4, 3, 0, Ramp(12, -32768, 5000));
        s.zero = 32768;
        s.rowOrder = "TOP-DOWN";
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < 12; ++i)
            expected.push_back(std::min(5000u * i, 65535u));
        cases.push_back({"unsigned 16 (BZERO 32768)", s, mono16, expected});
    }
    {
        FitsPictureRecipe s = Recipe(16, 4, 3, 0, Ramp(12, -2, 1000));
        s.rowOrder = "TOP-DOWN";
        std::vector<uint32_t> expected{0};
        for (uint32_t i = 1; i < 12; ++i)
            expected.push_back(1000 * i - 2);
        cases.push_back({"signed 16: below 0 is 0", s, mono16, expected});
    }
    // Scaled kinds: the range (least 0 … greatest 11 × step) maps to 0 … 65535.
    std::vector<uint32_t> scaled;
    for (uint32_t i = 0; i < 12; ++i)
        scaled.push_back(uint32_t(std::lround(65535.0 * i / 11)));
    for (const int bitpix : {32, -32, -64}) {
        FitsPictureRecipe s = Recipe(bitpix, 4, 3, 0, Ramp(12, -100000, 250000));
        s.rowOrder = "TOP-DOWN";
        cases.push_back(
            {bitpix == 32 ? "32-bit integers by their range" : "floats by their range", s, mono16, scaled});
    }
    {
        FitsPictureRecipe s = Recipe(16, 4, 3, 0, Ramp(12));
        s.scale = 2;
        s.zero = 10;
        s.rowOrder = "TOP-DOWN";
        cases.push_back({"16-bit with BSCALE by the physical range", s, mono16, scaled});
    }
    {
        FitsPictureRecipe s = Recipe(-32, 4, 3, 0, Ramp(12, 0, 0.1));
        s.dataMin = 0;
        s.dataMax = 2.2;
        s.rowOrder = "TOP-DOWN";
        s.stored[5] = NAN;
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < 12; ++i)
            expected.push_back(i == 5 ? 0 : uint32_t(std::lround(double(float(0.1 * i)) * (65535.0 / 2.2))));
        cases.push_back({"floats by DATAMIN … DATAMAX, NaN as 0", s, mono16, expected});
    }
    {
        // Planes R, G, B of 2 × 1 pixels.
        FitsPictureRecipe s = Recipe(8, 2, 1, 3, {10, 11, 20, 21, 30, 31});
        cases.push_back({"RGB cube", s, PixelLayout::Bgr24(), {10, 20, 30, 11, 21, 31}});
    }
    {
        FitsPictureRecipe s = Recipe(16, 2, 2, 3, Ramp(12, 0, 1000));
        s.zero = 32768;
        s.stored = Ramp(12, -32768, 1000);
        // Bottom-up: upright row 0 is stored row 1.
        cases.push_back({"16-bit RGB cube, bottom-up",
                         s,
                         PixelLayout::Of(SampleKind::Colour, 2, 16),
                         {2000, 6000, 10000, 3000, 7000, 11000, 0, 4000, 8000, 1000, 5000, 9000}});
    }
    // Mosaics: BAYERPAT names the stored origin; 4 rows, so upright the top
    // row is stored row 3, of the other parity.
    struct Mosaic {
        const char* name;
        const char* bayer;
        const char* rowOrder;
        std::optional<long> dx, dy;
        MosaicPattern upright;
    };
    for (const Mosaic& m :
         {Mosaic{"mosaic RGGB bottom-up", "RGGB", "", {}, {}, MosaicPattern::GBRG},
          Mosaic{"mosaic RGGB top-down", "RGGB", "TOP-DOWN", {}, {}, MosaicPattern::RGGB},
          Mosaic{"mosaic RGGB bottom-up, YBAYROFF 1", "RGGB", "", 0L, 1L, MosaicPattern::RGGB},
          Mosaic{"mosaic GRBG top-down, XBAYROFF 1", "GRBG", "TOP-DOWN", 1L, 0L, MosaicPattern::RGGB},
          Mosaic{"mosaic bggr (lower case) top-down", "bggr", "TOP-DOWN", {}, {}, MosaicPattern::BGGR}}) {
        FitsPictureRecipe s = Recipe(8, 2, 4, 0, Ramp(8));
        s.bayer = m.bayer;
        s.rowOrder = m.rowOrder;
        s.xOffset = m.dx;
        s.yOffset = m.dy;
        const bool topDown = std::string(m.rowOrder) == "TOP-DOWN";
        cases.push_back({m.name, s, PixelLayout::Of(SampleKind::Mosaic, 1, 8, m.upright),
                         topDown ? std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}
                                 : std::vector<uint32_t>{6, 7, 4, 5, 2, 3, 0, 1}});
    }
    return cases;
}

TEST(FitsInput, EveryKindDecodesUprightToItsSamples)
{
    TempDir dir;
    for (const InputCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("picture.fits");
        std::filesystem::remove(path);
        WriteFits(path, c.recipe);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        PackedDib frame;
        FitsFacts facts;
        ASSERT_NO_THROW(facts = DecodeFits(bytes.data(), bytes.size(), frame));
        EXPECT_EQ(frame.layout(), c.layout);
        EXPECT_EQ(Upright(frame), c.upright);
        EXPECT_FALSE(facts.time);
    }
}

/// A file whose NAXIS1 card is replaced by `value` (the header's text).
std::vector<uint8_t> WithCard(std::vector<uint8_t> bytes, const std::string& key, const std::string& value)
{
    for (size_t at = 0; at + 80 <= 2880; at += 80)
        if (std::string(reinterpret_cast<const char*>(&bytes[at]), 8).rfind(key, 0) == 0) {
            std::string card = key;
            card.resize(8, ' ');
            card += "= " + std::string(20 - std::min<size_t>(20, value.size()), ' ') + value;
            card.resize(80, ' ');
            std::copy(card.begin(), card.end(), bytes.begin() + std::ptrdiff_t(at));
        }
    return bytes;
}

// Some writers leave out the padding of the last record: cfitsio reads
// whole records, so such a file must reach it padded, and decode as the
// padded file does.
TEST(FitsInput, AFileWithoutItsLastPaddingDecodesAsThePaddedOne)
{
    TempDir dir;
    const std::string path = dir.file("padded.fits");
    WriteFits(path, Recipe(16, 6, 4, 0, Ramp(24, 100, 300)));
    const std::vector<uint8_t> padded = ReadBytes(path);
    ASSERT_EQ(padded.size(), 2u * 2880);
    PackedDib whole, unpadded;
    DecodeFits(padded.data(), padded.size(), whole);
    // Exactly as long as the header and the samples (a block of its own:
    // under AddressSanitizer a read past it is caught).
    const std::vector<uint8_t> cut(padded.begin(), padded.begin() + 2880 + 48);
    ASSERT_NO_THROW(DecodeFits(cut.data(), cut.size(), unpadded));
    EXPECT_EQ(Upright(unpadded), Upright(whole));
}

TEST(FitsInput, DamagedAndHostileFilesAreRefusedBeforeAnyLargeAllocation)
{
    TempDir dir;
    const std::string path = dir.file("good.fits");
    FitsPictureRecipe recipe = Recipe(16, 64, 48, 0, Ramp(64 * 48, -32768, 1));
    recipe.zero = 32768;
    WriteFits(path, recipe);
    const std::vector<uint8_t> good = ReadBytes(path);
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + 2880 + 1000);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 1200);
    // Longer than the samples, shorter than the header and the samples: a
    // check against the file's length alone let cfitsio read past its end.
    std::vector<uint8_t> cutAfterHeader(good.begin(), good.begin() + 64 * 48 * 2 + 100);
    for (const Bad& b :
         {Bad{"cut in its data", cut}, Bad{"cut in its header", headerOnly},
          Bad{"samples as long as the file, not after its header", cutAfterHeader},
          Bad{"2^31 − 1 columns", WithCard(good, "NAXIS1", "2147483647")},
          Bad{"a width past 32 bits", WithCard(good, "NAXIS1", "99999999999")},
          Bad{"a negative height", WithCard(good, "NAXIS2", "-48")},
          Bad{"four axes", WithCard(good, "NAXIS", "4")}, Bad{"BITPIX 12", WithCard(good, "BITPIX", "12")},
          Bad{"no signature", std::vector<uint8_t>(good.begin() + 80, good.end())}}) {
        SCOPED_TRACE(b.name);
        PackedDib frame;
        EXPECT_THROW(DecodeFits(b.bytes.data(), b.bytes.size(), frame), RunError);
    }
    FitsPictureRecipe odd = Recipe(8, 2, 2, 0, Ramp(4));
    odd.bayer = "RGGBR";
    const std::string oddPath = dir.file("odd.fits");
    WriteFits(oddPath, odd);
    const std::vector<uint8_t> oddBytes = ReadBytes(oddPath);
    PackedDib frame;
    try {
        DecodeFits(oddBytes.data(), oddBytes.size(), frame);
        ADD_FAILURE() << "a pattern of five colours was read";
    } catch (const RunError& e) {
        EXPECT_EQ(e.facts().kind, ErrorKind::DecodeFrame);
        EXPECT_NE(e.facts().reason.find("RGGBR"), std::string::npos) << e.facts().reason;
    }
}

// cfitsio's own conversion of a keyword to an integer overran a buffer of
// its own on a value of many letters (found by fuzzing): the numbers are
// read as text and parsed here, as FITS writes them; a value that is not a
// number (or, for an offset, not a whole one) is no value.
TEST(FitsInput, KeywordNumbersAreParsedAsFitsWritesThem)
{
    TempDir dir;
    int written = 0;
    const auto decoded = [&](const FitsPictureRecipe& recipe, const char* key, const std::string& value) {
        const std::string path = dir.file("keyword" + std::to_string(written++) + ".fits");
        WriteFits(path, recipe);
        std::vector<uint8_t> bytes = ReadBytes(path);
        if (key)
            bytes = WithCard(bytes, key, value);
        PackedDib frame;
        DecodeFits(bytes.data(), bytes.size(), frame);
        return std::pair{Upright(frame), frame.view().layout.pattern};
    };
    FitsPictureRecipe recipe = Recipe(16, 2, 4, 0, Ramp(8, -32768, 1000));
    recipe.bayer = "RGGB";
    recipe.yOffset = 1;
    recipe.zero = 32768;
    FitsPictureRecipe noOffset = recipe;
    noOffset.yOffset.reset();
    const auto asWritten = decoded(recipe, nullptr, "");
    const auto withoutOffset = decoded(noOffset, nullptr, "");
    ASSERT_NE(asWritten.second, withoutOffset.second);
    const struct {
        const char* name;
        const char* key;
        std::string value;
        bool asWritten;  ///< else as if the keyword were not there
    } rows[] = {
        {"an exponent in D", "BZERO", "3.2768D+04", true},
        {"a plus sign", "YBAYROFF", "+1", true},
        {"a run of letters before the digits", "YBAYROFF", std::string(60, 'E') + " 1", false},
        {"a fraction for an offset", "YBAYROFF", "0.5", false},
        {"an offset past 32 bits", "YBAYROFF", "99999999999", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::pair<std::vector<uint32_t>, MosaicPattern> got;
        ASSERT_NO_THROW(got = decoded(recipe, row.key, row.value));
        EXPECT_EQ(got, row.asWritten ? asWritten : withoutOffset);
    }
    // The same letters for the scaling, which cfitsio reads too: a picture
    // or a refusal, never a crash.
    try {
        decoded(recipe, "BZERO", std::string(60, 'E') + " 1");
    } catch (const RunError&) {}
}

TEST(FitsInput, AFolderReadsInNaturalOrderWithFrameTimesAndADamagedFileCostsItsFrame)
{
    TempDir dir;
    const std::string folder = dir.file("night");
    std::filesystem::create_directory(folder);
    const std::vector<std::string> dates{"2024-03-01T22:10:00.5", "", "2024-03-01T22:10:01.25"};
    for (size_t i = 0; i < 3; ++i) {
        FitsPictureRecipe s = Recipe(8, 4, 3, 0, Ramp(12, double(i)));
        s.date = dates[i];
        WriteFits(folder + "/f" + std::to_string(2 * i + 8) + ".fit", s);  // f8, f10, f12
    }
    {
        std::ofstream damaged(folder + "/f9.fts", std::ios::binary);
        damaged << "SIMPLE  =                    T";
    }
    std::ofstream(folder + "/notes.txt") << "seeing 3/5";
    const FolderListing listing = ListImageFolder(folder);
    EXPECT_EQ(listing.names, (std::vector<std::string>{"f8.fit", "f9.fts", "f10.fit", "f12.fit"}));
    EXPECT_EQ(listing.otherFiles, 1u);

    ImageFolderSource source(folder, listing.names);
    const std::vector<std::optional<int64_t>> times{TicksFromFitsDate(dates[0]), std::nullopt, std::nullopt,
                                                    TicksFromFitsDate(dates[2])};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::optional<DibView> frame = source.readFrame(i);
        if (i == 1) {
            EXPECT_FALSE(frame);
            EXPECT_EQ(source.lastReport().state, FrameState::Damaged);
            EXPECT_EQ(source.lastReport().facts.frame, 1u);
            continue;
        }
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->layout, PixelLayout::Of(SampleKind::Mono, 1, 8));
        const uint32_t first = i == 0 ? 0 : i == 2 ? 1 : 2;
        EXPECT_EQ(frame->row(0)[0], first) << "stored row 0 is the bottom one";
        EXPECT_EQ(source.frameTime(i), times[i]);
    }
    ASSERT_TRUE(times[0] && times[3]);
    EXPECT_EQ(*times[3] - *times[0], 7500000);
}

}  // namespace
}  // namespace tessavo
