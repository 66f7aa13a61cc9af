/*
 * Writes one frame as a FITS primary image through cfitsio. Planes turns the frame's bottom-up
 * rows of interleaved BGR into planes stored top row first. WriteKeys adds the row order, the
 * Bayer keywords for a mosaic and DATE-OBS. WriteFitsPicture chains every call through one status;
 * because a cfitsio routine does nothing once status holds an error, the first failure is the one
 * reported.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <fitsio.h>

#include "video/fits/FitsPicture.h"
#include "video/fits/FitsTime.h"

namespace tessavo {

namespace {

std::string Reason(int status)
{
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    return text;
}

const char* PatternName(MosaicPattern pattern)
{
    switch (pattern) {
    case MosaicPattern::RGGB: return "RGGB";
    case MosaicPattern::GRBG: return "GRBG";
    case MosaicPattern::GBRG: return "GBRG";
    case MosaicPattern::BGGR: return "BGGR";
    }
    // Reached only for a value outside the four named patterns.
    return "RGGB";
}

/// The frame's samples as FITS stores them: plane by plane (red, green,
/// blue for colour), top row first.
template <class Sample> std::vector<Sample> Planes(const PackedDib& frame)
{
    const DibView view = frame.view();
    const size_t w = size_t(uint32_t(frame.width())), h = size_t(uint32_t(frame.height()));
    const size_t planes = view.layout.samplesPerPixel();
    std::vector<Sample> out(w * h * planes);
    for (size_t t = 0; t < h; ++t) {
        // Row h − 1 − t of the bottom-up frame is picture row t, so the output starts with the top
        // row, as ROWORDER declares.
        const auto* row = reinterpret_cast<const Sample*>(view.row(int32_t(h - 1 - t)));
        for (size_t p = 0; p < planes; ++p) {
            // BGR in the frame; R, G, B in the cube.
            const size_t from = planes == 3 ? 2 - p : 0;
            Sample* plane = out.data() + p * w * h + t * w;
            for (size_t x = 0; x < w; ++x)
                plane[x] = row[x * planes + from];
        }
    }
    return out;
}

struct Closer {
    void operator()(fitsfile* file) const
    {
        int status = 0;
        fits_close_file(file, &status);
    }
};

void WriteKeys(fitsfile* file, const PixelLayout& layout, std::optional<int64_t> time, int& status)
{
    char rowOrder[] = "TOP-DOWN";
    fits_write_key_str(file, "ROWORDER", rowOrder, "the first row is the top one", &status);
    if (layout.kind == SampleKind::Mosaic) {
        std::string pattern = PatternName(layout.pattern);
        fits_write_key_str(file, "BAYERPAT", pattern.data(), "colour filter from the first pixel", &status);
        int zero = 0;
        fits_write_key(file, TINT, "XBAYROFF", &zero, "pattern offset in x", &status);
        fits_write_key(file, TINT, "YBAYROFF", &zero, "pattern offset in y", &status);
    }
    if (time) {
        std::string date = FitsDateFromTicks(*time);
        if (!date.empty())
            fits_write_key_str(file, "DATE-OBS", date.data(), "UTC time the frame was taken", &status);
    }
}

}  // namespace

std::string WriteFitsPicture(const std::string& path, const PackedDib& frame, std::optional<int64_t> time)
{
    const PixelLayout& layout = frame.layout();
    const bool wide = layout.bytesPerSample == 2;
    // The third axis is used only when naxis is 3, for colour.
    long axes[3] = {long(frame.width()), long(frame.height()), 3};
    const int naxis = layout.kind == SampleKind::Colour ? 3 : 2;
    int status = 0;
    fitsfile* raw = nullptr;
    if (fits_create_diskfile(&raw, path.c_str(), &status))
        return Reason(status);
    std::unique_ptr<fitsfile, Closer> file(raw);
    // USHORT_IMG gives BITPIX 16 with BZERO 32768, so unsigned samples keep their full range of 0
    // … 65535.
    fits_create_img(raw, wide ? USHORT_IMG : BYTE_IMG, naxis, axes, &status);
    WriteKeys(raw, layout, time, status);
    const LONGLONG count = LONGLONG(axes[0]) * axes[1] * (naxis == 3 ? 3 : 1);
    if (wide) {
        std::vector<uint16_t> samples = Planes<uint16_t>(frame);
        fits_write_img(raw, TUSHORT, 1, count, samples.data(), &status);
    } else {
        std::vector<uint8_t> samples = Planes<uint8_t>(frame);
        fits_write_img(raw, TBYTE, 1, count, samples.data(), &status);
    }
    // The closer is released before the explicit close so that the close's own status, which
    // covers flushing the file, is reported and the file is not closed twice. Until this point,
    // the closer closes the file if building the samples throws.
    file.release();
    fits_close_file(raw, &status);
    return status ? Reason(status) : std::string();
}

bool LooksLikeFits(const uint8_t* data, size_t size)
{
    // The size is checked before memcmp so that a buffer shorter than the signature is not read
    // past its end. The signature has two spaces before the equals sign.
    return size >= 9 && std::memcmp(data, "SIMPLE  =", 9) == 0;
}

}  // namespace tessavo
