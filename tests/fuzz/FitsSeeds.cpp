/*
 * Writes the fuzzer's FITS seeds into a folder in two ways. WriteOwn builds a patterned 6 × 4
 * frame and passes it to WriteFitsPicture. Card, MakeFits and Write assemble a file by hand:
 * 80-column header cards, a header padded to 2880-byte blocks, then big-endian samples padded the
 * same way. FitsSeeds makes four files the first way and six the second. Any failure to get memory
 * or to write throws std::runtime_error.
 */
#include "FitsSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/PackedDib.h"
#include "video/fits/FitsPicture.h"

namespace tessavo::fuzz {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Every seed is 6 × 4 pixels. 2880 bytes is the FITS block that the header and the data are each
// padded to, and 80 bytes is the length of one header card.
constexpr int32_t kWidth = 6, kHeight = 4;
constexpr size_t kBlock = 2880;
constexpr size_t kCard = 80;

// --- the project's own writer ---------------------------------------------

void WriteOwn(const fs::path& path, SampleKind kind, uint8_t bytesPerSample, std::optional<int64_t> time)
{
    const PixelLayout layout = PixelLayout::Of(kind, bytesPerSample, uint8_t(8 * bytesPerSample));
    PackedDib frame = AllocPackedDib(kWidth, kHeight, layout.bitCount());
    if (frame.empty())
        throw std::runtime_error("no memory for a seed");
    frame.setLayout(layout);
    // Fills each row's pixel bytes, leaving the padding out, with a pattern truncated to a byte: x
    // = 3, y = 1 gives 111 + 91 = 202.
    const size_t rowBytes = size_t(kWidth) * layout.bytesPerPixel();
    for (int32_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < rowBytes; ++x)
            frame.pixels()[size_t(y) * frame.stride() + x] = uint8_t(x * 37 + size_t(y) * 91);
    // Removes any earlier seed at the path before the writer runs.
    fs::remove(path);
    if (const std::string failure = WriteFitsPicture(path.string(), frame, time); !failure.empty())
        throw std::runtime_error("writing '" + path.string() + "' failed: " + failure);
}

// --- headers card by card --------------------------------------------------

/// One header card: the keyword in 8 columns, "= " and the value, padded.
std::string Card(const std::string& keyword, const std::string& value)
{
    // Card("NAXIS", "2") gives "NAXIS   = 2" followed by 69 spaces. An empty value, as for END,
    // leaves out "= ", and anything past 80 columns is cut off.
    std::string card = keyword;
    card.resize(8, ' ');
    if (!value.empty())
        card += "= " + value;
    card.resize(kCard, ' ');
    return card;
}

/// A primary image of `bitpix` with `extra` cards, then `samples` stored
/// big-endian as FITS stores them; both parts padded to whole blocks.
Bytes MakeFits(int bitpix, long planes, const std::vector<std::string>& extra)
{
    // A cube gets NAXIS 3 and an NAXIS3 card; a single plane gets NAXIS 2.
    std::string header = Card("SIMPLE", "T") + Card("BITPIX", std::to_string(bitpix)) +
                         Card("NAXIS", planes > 1 ? "3" : "2") + Card("NAXIS1", std::to_string(kWidth)) +
                         Card("NAXIS2", std::to_string(kHeight));
    if (planes > 1)
        header += Card("NAXIS3", std::to_string(planes));
    for (const std::string& card : extra)
        header += card;
    header += Card("END", "");
    // Rounds up to whole blocks: six cards fill 480 bytes, which are padded with spaces to 2880.
    header.resize((header.size() + kBlock - 1) / kBlock * kBlock, ' ');
    Bytes b(header.begin(), header.end());
    // Bytes per sample come from |BITPIX|: 8 gives 1, 16 gives 2, 32 and -32 give 4, and -64 gives
    // 8.
    const size_t bytes = size_t(std::abs(bitpix)) / 8;
    const size_t count = size_t(kWidth) * kHeight * size_t(planes);
    for (size_t i = 0; i < count; ++i) {
        uint64_t stored = 0;
        // The float's bit pattern is moved into an integer so that the same shifts below can store
        // it; i = 0 gives -7.0.
        if (bitpix == -32) {
            const float v = float(i) * 1.5f - 7.0f;
            uint32_t u;
            std::memcpy(&u, &v, 4);
            stored = u;
        } else if (bitpix == -64) {
            const double v = double(i) * 0.25 - 3.0;
            std::memcpy(&stored, &v, 8);
        } else {
            // Integer samples wrap as two's complement and keep only their low bytes. At 8 bits, i
            // = 0 gives -9000, which is stored as 216.
            stored = uint64_t(int64_t(i) * 1237 - 9000);
        }
        // Shifts out the most significant byte first, which is the big-endian order FITS uses.
        for (size_t k = 0; k < bytes; ++k)
            b.push_back(uint8_t(stored >> (8 * (bytes - 1 - k))));
    }
    // The data is padded with zero bytes, where the header was padded with spaces.
    b.resize((b.size() + kBlock - 1) / kBlock * kBlock, 0);
    return b;
}

void Write(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("writing '" + path.string() + "' failed");
}

}  // namespace

void FitsSeeds(const fs::path& dir)
{
    std::filesystem::create_directories(dir);
    constexpr int64_t kTime = 638000000000000000;  // in 2022
    WriteOwn(dir / "own_grey8.fits", SampleKind::Mono, 1, std::nullopt);
    WriteOwn(dir / "own_grey16_dated.fits", SampleKind::Mono, 2, kTime);
    WriteOwn(dir / "own_mosaic8.fits", SampleKind::Mosaic, 1, std::nullopt);
    WriteOwn(dir / "own_colour16.fits", SampleKind::Colour, 2, kTime);
    const std::string topDown = Card("ROWORDER", "'TOP-DOWN'");
    Write(dir / "int32.fits", MakeFits(32, 1, {}));
    Write(dir / "float32.fits", MakeFits(-32, 1, {Card("DATAMIN", "-5.0"), Card("DATAMAX", "20.0")}));
    Write(dir / "float64_cube.fits", MakeFits(-64, 3, {topDown}));
    // By the FITS convention, the physical value is 100 + 2 × the stored value.
    Write(dir / "int16_scaled.fits", MakeFits(16, 1, {Card("BSCALE", "2.0"), Card("BZERO", "100.0")}));
    Write(dir / "int8_bayer_offset.fits",
          MakeFits(8, 1,
                   {Card("BAYERPAT", "'GRBG    '"), Card("XBAYROFF", "1"), Card("YBAYROFF", "1"),
                    Card("DATE-OBS", "'2022-08-01T21:30:15.250'")}));
    Write(dir / "int16_bottom_up_rggb.fits",
          MakeFits(16, 1, {Card("BAYERPAT", "'RGGB'"), Card("BZERO", "32768")}));
}

}  // namespace tessavo::fuzz
