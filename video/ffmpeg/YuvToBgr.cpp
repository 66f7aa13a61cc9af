#include "video/ffmpeg/YuvToBgr.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstddef>
#include <vector>

#include "frame/VectorClones.h"

namespace tessavo {

namespace {

/// swscale's rounding of a 16.16 product to a 16-bit factor.
int32_t RoundToInt16(int64_t value)
{
    const int64_t r = (value + (1 << 15)) >> 16;
    if (r < -0x7FFF)
        return static_cast<int16_t>(0x8000);
    return static_cast<int32_t>(std::min<int64_t>(r, 0x7FFF));
}

/// A 2.30 fixed-point channel value to 8 bits. Sums past 2^31 have wrapped
/// to negative, and become 0 as swscale's clip makes them.
inline uint8_t ToByte(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum, 0, (1 << 30) - 1) >> 22); }

/// A context's colour details turned into 16.16 factors, as swscale derives
/// them before rounding them to its formula's factors and tables.
struct ColourFactors {
    bool fullRange = false;
    int64_t cy = 0, oy = 0, crv = 0, cbu = 0, cgu = 0, cgv = 0;
};

std::optional<ColourFactors> ColourFactorsOf(SwsContext& context)
{
    int* invTable = nullptr;
    int* table = nullptr;
    int fullRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(&context, &invTable, &fullRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) < 0 ||
        !invTable)
        return std::nullopt;

    int64_t crv = invTable[0];
    int64_t cbu = invTable[1];
    int64_t cgu = -invTable[2];
    int64_t cgv = -invTable[3];
    int64_t cy = 1 << 16;
    int64_t oy = 0;
    if (!fullRange) {
        cy = cy * 255 / 219;
        oy = 16 << 16;
    } else {
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = cgu * 224 / 255;
        cgv = cgv * 224 / 255;
    }
    cy = (cy * contrast) >> 16;
    crv = (crv * contrast * saturation) >> 32;
    cbu = (cbu * contrast * saturation) >> 32;
    cgu = (cgu * contrast * saturation) >> 32;
    cgv = (cgv * contrast * saturation) >> 32;
    oy -= 256LL * brightness;
    return ColourFactors{fullRange != 0, cy, oy, crv, cbu, cgu, cgv};
}

/// The factors of an initialised context converting YUV to RGB.
std::optional<YuvToBgrFactors> FactorsOf(SwsContext& context)
{
    const std::optional<ColourFactors> c = ColourFactorsOf(context);
    if (!c)
        return std::nullopt;
    YuvToBgrFactors f;
    f.yCoeff = RoundToInt16(c->cy * (1 << 13));
    f.yOffset = RoundToInt16(c->oy * (1 << 9));
    f.v2r = RoundToInt16(c->crv * (1 << 13));
    f.v2g = RoundToInt16(c->cgv * (1 << 13));
    f.u2g = RoundToInt16(c->cgu * (1 << 13));
    f.u2b = RoundToInt16(c->cbu * (1 << 13));
    return f;
}

/// The tables of an initialised context converting subsampled YUV to
/// 24-bit RGB; nullopt when an offset would fall outside the ramp.
std::optional<ExactYuvToBgr::Tables> TablesOf(SwsContext& context)
{
    const std::optional<ColourFactors> c = ColourFactorsOf(context);
    if (!c)
        return std::nullopt;
    const int64_t cy = std::max<int64_t>(c->cy, 1);
    // The chroma factors are taken relative to the luma factor.
    const int64_t crv = (c->crv * (1 << 16) + 0x8000) / cy;
    const int64_t cbu = (c->cbu * (1 << 16) + 0x8000) / cy;
    const int64_t cgu = (c->cgu * (1 << 16) + 0x8000) / cy;
    const int64_t cgv = (c->cgv * (1 << 16) + 0x8000) / cy;

    // The ramp runs from 896 steps below the picture's black up; a sample
    // of 0 with a chroma offset of 0 lands `zero` entries into it.
    constexpr int kHeadroom = 512;
    ExactYuvToBgr::Tables t;
    int64_t level = -(int64_t{384} << 16) - kHeadroom * c->cy - c->oy;
    for (uint8_t& entry : t.ramp) {
        entry = static_cast<uint8_t>(std::clamp<int64_t>((level + 0x8000) >> 16, 0, 255));
        level += c->cy;
    }
    const int32_t zero = (c->fullRange ? 384 : 326) + kHeadroom;
    for (int64_t i = 0; i < 256; ++i) {
        t.red[i] = static_cast<int32_t>(zero - (crv >> 9) + ((i * crv) >> 16));
        t.greenU[i] = static_cast<int32_t>(zero - (cgu >> 9) + ((i * cgu) >> 16));
        t.greenV[i] = static_cast<int32_t>(-(cgv >> 9) + ((i * cgv) >> 16));
        t.blue[i] = static_cast<int32_t>(zero - (cbu >> 9) + ((i * cbu) >> 16));
    }
    const auto [minR, maxR] = std::minmax_element(t.red.begin(), t.red.end());
    const auto [minB, maxB] = std::minmax_element(t.blue.begin(), t.blue.end());
    const auto [minGU, maxGU] = std::minmax_element(t.greenU.begin(), t.greenU.end());
    const auto [minGV, maxGV] = std::minmax_element(t.greenV.begin(), t.greenV.end());
    const int32_t last = static_cast<int32_t>(t.ramp.size()) - 256;
    if (std::min({*minR, *minB, *minGU + *minGV}) < 0 || std::max({*maxR, *maxB, *maxGU + *maxGV}) > last)
        return std::nullopt;
    return t;
}

/// Converts one row of a subsampled picture of even `width`: each chroma
/// sample serves two pixels.
void ConvertSubsampledRow(const ExactYuvToBgr::Tables& t, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          uint8_t* bgr, int width)
{
    const uint8_t* ramp = t.ramp.data();
    for (int c = 0; c < width / 2; ++c) {
        const uint8_t* red = ramp + t.red[v[c]];
        const uint8_t* green = ramp + t.greenU[u[c]] + t.greenV[v[c]];
        const uint8_t* blue = ramp + t.blue[u[c]];
        const uint8_t y1 = y[2 * c];
        const uint8_t y2 = y[2 * c + 1];
        uint8_t* out = bgr + 6 * c;
        out[0] = blue[y1];
        out[1] = green[y1];
        out[2] = red[y1];
        out[3] = blue[y2];
        out[4] = green[y2];
        out[5] = red[y2];
    }
}

/// Picture row `row`'s samples in each plane, whatever the sign of the
/// linesizes.
struct RowSamples {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
};
RowSamples SamplesOf(const AVFrame& picture, int row, int chromaRowShift)
{
    const ptrdiff_t chromaRow = row >> chromaRowShift;
    return {picture.data[0] + static_cast<ptrdiff_t>(row) * picture.linesize[0],
            picture.data[1] + chromaRow * picture.linesize[1], picture.data[2] + chromaRow * picture.linesize[2]};
}

// The loop is written for the vectoriser: every pixel is independent and the
// arithmetic is 32-bit, wrapping as swscale's does.
TESSAVO_VECTOR_CLONES
void ConvertYuvRow(const YuvToBgrFactors& factors, const uint8_t* __restrict y, const uint8_t* __restrict u,
                   const uint8_t* __restrict v, uint8_t* __restrict bgr, int width)
{
    const uint32_t yOffset = static_cast<uint32_t>(factors.yOffset);
    const uint32_t yCoeff = static_cast<uint32_t>(factors.yCoeff);
    const uint32_t v2r = static_cast<uint32_t>(factors.v2r);
    const uint32_t v2g = static_cast<uint32_t>(factors.v2g);
    const uint32_t u2g = static_cast<uint32_t>(factors.u2g);
    const uint32_t u2b = static_cast<uint32_t>(factors.u2b);
    for (int x = 0; x < width; ++x) {
        // swscale carries samples as 15-bit values and scales them by 4
        // before the formula: Y << 9, and U, V centred on 128 likewise.
        const uint32_t luma = ((static_cast<uint32_t>(y[x]) << 9) - yOffset) * yCoeff + (1u << 21);
        const uint32_t cu = (static_cast<uint32_t>(u[x]) - 128u) << 9;
        const uint32_t cv = (static_cast<uint32_t>(v[x]) - 128u) << 9;
        bgr[3 * x + 0] = ToByte(static_cast<int32_t>(luma + cu * u2b));
        bgr[3 * x + 1] = ToByte(static_cast<int32_t>(luma + cv * v2g + cu * u2g));
        bgr[3 * x + 2] = ToByte(static_cast<int32_t>(luma + cv * v2r));
    }
}

bool IsYuv444(AVPixelFormat format) { return format == AV_PIX_FMT_YUV444P || format == AV_PIX_FMT_YUVJ444P; }

/// A new picture of `format` and this size; null when it cannot be had.
FramePtr NewPicture(AVPixelFormat format, int width, int height)
{
    FramePtr picture(av_frame_alloc());
    if (!picture)
        return picture;
    picture->format = format;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        picture.reset();
    return picture;
}

/// A 4:4:4 probe holding every (Y, U) and every (Y, V) pair. Rows 0-255:
/// Y = column, V = row; rows 256-511: Y = column, U = row. The third sample
/// walks through its values so that G, which depends on all three, sees them
/// all too.
FramePtr AllPairsProbe(AVPixelFormat format)
{
    constexpr int kSide = 256;
    FramePtr probe = NewPicture(format, kSide, 2 * kSide);
    if (!probe)
        return probe;
    for (int row = 0; row < 2 * kSide; ++row) {
        uint8_t* y = probe->data[0] + row * probe->linesize[0];
        uint8_t* u = probe->data[1] + row * probe->linesize[1];
        uint8_t* v = probe->data[2] + row * probe->linesize[2];
        for (int x = 0; x < kSide; ++x) {
            const auto walk = static_cast<uint8_t>(x * 97 + row * 31);
            y[x] = static_cast<uint8_t>(x);
            u[x] = row < kSide ? walk : static_cast<uint8_t>(row - kSide);
            v[x] = row < kSide ? static_cast<uint8_t>(row) : walk;
        }
    }
    return probe;
}

/// A subsampled probe of the run's own size: which chroma row serves which
/// picture row, and which chroma sample which pixel, is swscale's choice for
/// this very size. Every row and column of each plane differs.
FramePtr PatternProbe(AVPixelFormat format, int width, int height, int chromaRowShift)
{
    FramePtr probe = NewPicture(format, width, height);
    if (!probe)
        return probe;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            probe->data[0][row * probe->linesize[0] + x] = static_cast<uint8_t>(x + 17 * row);
    for (int row = 0; row < AV_CEIL_RSHIFT(height, chromaRowShift); ++row)
        for (int x = 0; x < width / 2; ++x) {
            probe->data[1][row * probe->linesize[1] + x] = static_cast<uint8_t>(5 * x + 11 * row);
            probe->data[2][row * probe->linesize[2] + x] = static_cast<uint8_t>(3 * x + 29 * row + 100);
        }
    return probe;
}

bool IsYuv420Or422(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUV420P ||
           format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

void ExactYuvToBgr::convert(const AVFrame& picture, uint8_t* bottomRow, size_t stride) const
{
    const int w = picture.width;
    const int h = picture.height;
    // Picture row y (top-down) is buffer row h - 1 - y.
    for (int y = 0; y < h; ++y) {
        const RowSamples s = SamplesOf(picture, y, chromaRowShift_);
        uint8_t* out = bottomRow + static_cast<size_t>(h - 1 - y) * stride;
        if (factors_)
            ConvertYuvRow(*factors_, s.y, s.u, s.v, out, w);
        else
            ConvertSubsampledRow(*tables_, s.y, s.u, s.v, out, w);
    }
}

bool ExactYuvToBgr::matchesSwscale(SwsContext& context, const AVFrame& probe) const
{
    const int h = probe.height;
    const size_t stride = static_cast<size_t>(3 * probe.width);
    std::vector<uint8_t> theirs(stride * static_cast<size_t>(h));
    std::vector<uint8_t> ours(theirs.size());
    uint8_t* target[4] = {theirs.data() + stride * static_cast<size_t>(h - 1), nullptr, nullptr, nullptr};
    const int targetStride[4] = {-static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(&context, probe.data, probe.linesize, 0, h, target, targetStride) != h)
        return false;
    convert(probe, ours.data(), stride);
    return ours == theirs;
}

std::optional<ExactYuvToBgr> ExactYuvToBgr::Verified(AVPixelFormat format, int width, int height, int swsFlags)
{
    ExactYuvToBgr converter;
    FramePtr probe;
    if (IsYuv444(format)) {
        probe = AllPairsProbe(format);  // per pixel: any size shows all
    } else if (IsYuv420Or422(format) && width > 0 && height > 0 && width % 2 == 0) {
        // (swscale converts odd widths by another path, with full chroma.)
        converter.chromaRowShift_ = av_pix_fmt_desc_get(format)->log2_chroma_h;
        probe = PatternProbe(format, width, height, converter.chromaRowShift_);
    }
    if (!probe)
        return std::nullopt;
    SwsPtr context(sws_getContext(probe->width, probe->height, format, probe->width, probe->height,
                                  AV_PIX_FMT_BGR24, swsFlags, nullptr, nullptr, nullptr));
    if (!context)
        return std::nullopt;
    if (IsYuv444(format))
        converter.factors_ = FactorsOf(*context);
    else
        converter.tables_ = TablesOf(*context);
    if ((!converter.factors_ && !converter.tables_) || !converter.matchesSwscale(*context, *probe))
        return std::nullopt;
    return converter;
}

}  // namespace tessavo
