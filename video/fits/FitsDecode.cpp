#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

#include <fitsio.h>

#include "frame/RunError.h"
#include "video/fits/FitsPicture.h"
#include "video/fits/FitsTime.h"

namespace tessavo {

namespace {

/// The size of a FITS file's records (header and data blocks).
constexpr size_t kFitsRecord = 2880;

[[noreturn]] void Fail(std::string reason) { throw RunError(ErrorKind::DecodeFrame, std::move(reason)); }

[[noreturn]] void FailWith(int status)
{
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    Fail(std::string("cfitsio: ") + text);
}

struct Closer {
    void operator()(fitsfile* file) const
    {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsFile = std::unique_ptr<fitsfile, Closer>;

std::optional<std::string> StringKey(fitsfile* file, const char* name)
{
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_key(file, TSTRING, name, value, nullptr, &status))
        return std::nullopt;
    return std::string(value);
}

/// A number keyword's value, read as text and parsed here: cfitsio's own
/// conversion of a keyword to an integer overruns a buffer of its own on
/// some hostile values (a long run of letters before the digits). The text
/// is a FITS number: an optional sign, digits, a fraction and an exponent in
/// E or D; anything else is no value. Parsed without the locale, whose
/// decimal mark may be a comma.
std::optional<double> NumberKey(fitsfile* file, const char* name)
{
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_keyword(file, name, value, nullptr, &status))
        return std::nullopt;
    std::string text(value);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    for (char& c : text)
        if (c == 'D' || c == 'd')
            c = 'E';
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    double number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

/// A whole-number keyword, such as a mosaic's offsets: a value that is not
/// a whole number of a sensible size is none.
std::optional<int64_t> WholeKey(fitsfile* file, const char* name)
{
    const std::optional<double> number = NumberKey(file, name);
    if (!number || *number != std::floor(*number) || std::fabs(*number) > 2147483647.0)
        return std::nullopt;
    return static_cast<int64_t>(*number);
}

/// What the header says of the picture, checked.
struct Shape {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t planes = 1;  ///< 1 or 3
    int bitpix = 0;
    double zero = 0;
    double scale = 1;
    bool topDown = false;
    std::optional<MosaicPattern> mosaic;
};

std::optional<MosaicPattern> PatternFromGrid(const char grid[2][2])
{
    static constexpr struct {
        MosaicPattern pattern;
        const char* colours;
    } kPatterns[] = {{MosaicPattern::RGGB, "RGGB"},
                     {MosaicPattern::GRBG, "GRBG"},
                     {MosaicPattern::GBRG, "GBRG"},
                     {MosaicPattern::BGGR, "BGGR"}};
    for (const auto& p : kPatterns)
        if (grid[0][0] == p.colours[0] && grid[0][1] == p.colours[1] && grid[1][0] == p.colours[2] &&
            grid[1][1] == p.colours[3])
            return p.pattern;
    return std::nullopt;
}

/// BAYERPAT, shifted by the offsets and seen upright: the stored first row
/// is the bottom one unless the rows are stored top-down.
std::optional<MosaicPattern> MosaicOf(fitsfile* file, const Shape& shape)
{
    std::optional<std::string> name = StringKey(file, "BAYERPAT");
    if (!name)
        return std::nullopt;
    std::string colours;
    for (const char c : *name)
        if (c != ' ')
            colours += char(std::toupper(static_cast<unsigned char>(c)));
    if (colours.size() != 4 || !PatternFromGrid(reinterpret_cast<const char(*)[2]>(colours.data())))
        Fail("BAYERPAT '" + *name + "' is not a Bayer pattern");
    const int64_t dx = WholeKey(file, "XBAYROFF").value_or(0);
    const int64_t dy = WholeKey(file, "YBAYROFF").value_or(0);
    char grid[2][2];
    for (int t = 0; t < 2; ++t) {
        const int64_t stored = shape.topDown ? t : int64_t(shape.height) - 1 - t;
        for (int x = 0; x < 2; ++x)
            grid[t][x] = colours[size_t(2 * ((stored + dy) & 1) + ((x + dx) & 1))];
    }
    return PatternFromGrid(grid);
}

Shape ReadShape(fitsfile* file, size_t fileSize)
{
    Shape shape;
    int naxis = 0, status = 0;
    LONGLONG axes[3] = {0, 0, 1};
    if (fits_get_img_param(file, 0, &shape.bitpix, &naxis, nullptr, &status) ||
        fits_get_img_sizell(file, std::min(naxis, 3), axes, &status))
        FailWith(status);
    if (naxis < 2 || naxis > 3 || (naxis == 3 && axes[2] != 1 && axes[2] != 3))
        Fail("an image of " + std::to_string(naxis) + " axes: only planes and cubes of 1 or 3 planes are read");
    if (axes[0] < 1 || axes[1] < 1 || axes[0] > INT32_MAX || axes[1] > INT32_MAX)
        Fail("an image of " + std::to_string(axes[0]) + " × " + std::to_string(axes[1]) + " pixels");
    shape.width = uint32_t(axes[0]);
    shape.height = uint32_t(axes[1]);
    shape.planes = uint32_t(axes[2]);
    // The samples must lie in the file, after the header, before any memory
    // is asked for them or cfitsio reads them: a header may claim anything,
    // and cfitsio reads a memory file's records past its end unchecked.
    // Each factor is below 2^31, the product of the first two below 2^62.
    const uint64_t pixels = uint64_t(shape.width) * shape.height;
    const uint64_t bytesPerSample = uint64_t(std::abs(shape.bitpix)) / 8;
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    if (fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, &status))
        FailWith(status);
    if (dataStart < 0 || uint64_t(dataStart) > fileSize || pixels > fileSize ||
        pixels * shape.planes * bytesPerSample > fileSize - uint64_t(dataStart))
        Fail("the header promises " + std::to_string(shape.width) + " × " + std::to_string(shape.height) +
             " pixels, more than the file holds");
    shape.zero = NumberKey(file, "BZERO").value_or(0.0);
    shape.scale = NumberKey(file, "BSCALE").value_or(1.0);
    const std::optional<std::string> rowOrder = StringKey(file, "ROWORDER");
    shape.topDown = rowOrder && rowOrder->rfind("TOP-DOWN", 0) == 0;
    if (shape.planes == 1)
        shape.mosaic = MosaicOf(file, shape);
    return shape;
}

PixelLayout LayoutOf(const Shape& shape, uint8_t bytes)
{
    if (shape.planes == 3)
        return PixelLayout::Of(SampleKind::Colour, bytes, uint8_t(8 * bytes));
    if (shape.mosaic)
        return PixelLayout::Of(SampleKind::Mosaic, bytes, uint8_t(8 * bytes), *shape.mosaic);
    return PixelLayout::Of(SampleKind::Mono, bytes, uint8_t(8 * bytes));
}

/// Reads all samples as `type` into `samples`; values cfitsio clamps to
/// the type's range count as read.
template <class T> void ReadAll(fitsfile* file, int type, std::vector<T>& samples)
{
    int status = 0;
    T none{};
    int anyNull = 0;
    fits_read_img(file, type, 1, LONGLONG(samples.size()), &none, samples.data(), &anyNull, &status);
    if (status == NUM_OVERFLOW)
        status = 0;
    if (status)
        FailWith(status);
}

/// Physical values mapped from their range to 0 … 65535.
std::vector<uint16_t> ScaledSamples(fitsfile* file, size_t count)
{
    std::vector<float> values;
    values.resize(count);
    ReadAll(file, TFLOAT, values);
    std::optional<double> lo = NumberKey(file, "DATAMIN");
    std::optional<double> hi = NumberKey(file, "DATAMAX");
    if (!lo || !hi || !(*hi > *lo) || !std::isfinite(*lo) || !std::isfinite(*hi)) {
        float least = INFINITY, greatest = -INFINITY;
        for (const float v : values)
            if (std::isfinite(v)) {
                least = std::min(least, v);
                greatest = std::max(greatest, v);
            }
        lo = least;
        hi = greatest;
    }
    std::vector<uint16_t> out(count, 0);
    if (!(*hi > *lo))
        return out;
    const double factor = 65535.0 / (*hi - *lo);
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite(values[i]))
            out[i] = uint16_t(std::clamp(std::lround((double(values[i]) - *lo) * factor), 0L, 65535L));
    return out;
}

/// The stored planes into the frame's rows, upright, BGR for colour.
template <class Sample> void FillFrame(const Shape& shape, const std::vector<Sample>& samples, PackedDib& frame)
{
    const size_t w = shape.width, h = shape.height, planes = shape.planes;
    for (size_t stored = 0; stored < h; ++stored) {
        // PackedDib rows run from the bottom, as FITS stores them.
        const size_t y = shape.topDown ? h - 1 - stored : stored;
        auto* row = reinterpret_cast<Sample*>(frame.pixels() + y * frame.stride());
        for (size_t p = 0; p < planes; ++p) {
            const Sample* in = samples.data() + p * w * h + stored * w;
            const size_t to = planes == 3 ? 2 - p : 0;
            for (size_t x = 0; x < w; ++x)
                row[x * planes + to] = in[x];
        }
    }
}

[[noreturn]] void FailForSize(ErrorKind kind, const Shape& shape)
{
    ErrorFacts facts;
    facts.kind = kind;
    facts.width = shape.width;
    facts.height = shape.height;
    throw RunError(facts);
}

void Prepare(PackedDib& frame, const Shape& shape, const PixelLayout& layout)
{
    if (!DibDescribable(shape.width, shape.height, layout.bitCount()))
        FailForSize(ErrorKind::FrameTooLarge, shape);
    if (frame.empty() || frame.width() != int32_t(shape.width) || frame.height() != int32_t(shape.height) ||
        frame.bitCount() != layout.bitCount()) {
        frame = AllocPackedDib(shape.width, int32_t(shape.height), layout.bitCount());
        if (frame.empty())
            FailForSize(ErrorKind::NoMemory, shape);
        if (layout.bitCount() == 8)
            FillGreyPalette(frame);
    }
    frame.setLayout(layout);
}

}  // namespace

FitsFacts DecodeFits(const uint8_t* data, size_t size, PackedDib& frame)
{
    if (!LooksLikeFits(data, size))
        Fail("no FITS signature (SIMPLE =)");
    int status = 0;
    fitsfile* raw = nullptr;
    // cfitsio reads a memory file in whole 2880-byte records, the last one
    // too, past the bytes it was given: a file whose last record is short
    // (a writer that leaves out the padding) is read from a padded copy.
    // The checks below still measure the file's own bytes.
    std::vector<uint8_t> padded;
    if (size % kFitsRecord != 0) {
        padded.assign(data, data + size);
        padded.resize((size / kFitsRecord + 1) * kFitsRecord, 0);
    }
    // Opened read-only: cfitsio neither writes nor reallocates the bytes.
    void* bytes = padded.empty() ? const_cast<uint8_t*>(data) : padded.data();
    size_t length = padded.empty() ? size : padded.size();
    if (fits_open_memfile(&raw, "picture", READONLY, &bytes, &length, 0, nullptr, &status))
        FailWith(status);
    FitsFile file(raw);
    const Shape shape = ReadShape(raw, size);
    const size_t count = size_t(shape.width) * shape.height * shape.planes;
    const bool plainBytes = shape.bitpix == BYTE_IMG && shape.zero == 0 && shape.scale == 1;
    const bool plainShorts =
        shape.bitpix == SHORT_IMG && (shape.zero == 0 || shape.zero == 32768) && shape.scale == 1;
    if (plainBytes) {
        std::vector<uint8_t> samples(count);
        ReadAll(raw, TBYTE, samples);
        Prepare(frame, shape, LayoutOf(shape, 1));
        FillFrame(shape, samples, frame);
    } else {
        std::vector<uint16_t> samples(count);
        if (plainShorts)
            ReadAll(raw, TUSHORT, samples);
        else
            samples = ScaledSamples(raw, count);
        Prepare(frame, shape, LayoutOf(shape, 2));
        FillFrame(shape, samples, frame);
    }
    FitsFacts facts;
    if (const std::optional<std::string> date = StringKey(raw, "DATE-OBS"))
        facts.time = TicksFromFitsDate(*date);
    return facts;
}

}  // namespace tessavo
