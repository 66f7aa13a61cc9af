#include "video/YuvToBgr.h"

#include <algorithm>
#include <vector>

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
inline uint8_t ToByte(int32_t sum)
{
    return static_cast<uint8_t>(std::clamp(sum, 0, (1 << 30) - 1) >> 22);
}

/// The factors of an initialised context converting YUV to RGB.
std::optional<YuvToBgrFactors> FactorsOf(SwsContext& context)
{
    int* invTable = nullptr;
    int* table = nullptr;
    int fullRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(&context, &invTable, &fullRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation) < 0 ||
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

    YuvToBgrFactors f;
    f.yCoeff = RoundToInt16(cy * (1 << 13));
    f.yOffset = RoundToInt16(oy * (1 << 9));
    f.v2r = RoundToInt16(crv * (1 << 13));
    f.v2g = RoundToInt16(cgv * (1 << 13));
    f.u2g = RoundToInt16(cgu * (1 << 13));
    f.u2b = RoundToInt16(cbu * (1 << 13));
    return f;
}

/// Converts `picture` with a swscale context of `swsFlags` and with
/// ConvertYuvRow, and tells whether the bytes agree.
bool SameAsSwscale(const YuvToBgrFactors& factors, SwsContext& context, const AVFrame& picture)
{
    const int w = picture.width;
    const int h = picture.height;
    std::vector<uint8_t> theirs(static_cast<size_t>(3 * w * h));
    std::vector<uint8_t> ours(theirs.size());
    uint8_t* target[4] = {theirs.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {3 * w, 0, 0, 0};
    if (sws_scale(&context, picture.data, picture.linesize, 0, h, target, targetStride) != h)
        return false;
    for (int row = 0; row < h; ++row)
        ConvertYuvRow(factors, picture.data[0] + row * picture.linesize[0],
                      picture.data[1] + row * picture.linesize[1],
                      picture.data[2] + row * picture.linesize[2], ours.data() + 3 * w * row, w);
    return ours == theirs;
}

}  // namespace

// The loop is written for the vectoriser: every pixel is independent and the
// arithmetic is 32-bit, wrapping as swscale's does.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void ConvertYuvRow(const YuvToBgrFactors& factors, const uint8_t* __restrict y,
                   const uint8_t* __restrict u, const uint8_t* __restrict v,
                   uint8_t* __restrict bgr, int width)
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

bool IsYuv444(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV444P || format == AV_PIX_FMT_YUVJ444P;
}

std::optional<YuvToBgrFactors> VerifiedYuvFactors(AVPixelFormat format, int swsFlags)
{
    if (!IsYuv444(format))
        return std::nullopt;
    // Rows 0-255: Y = column, V = row; rows 256-511: Y = column, U = row.
    // The third sample walks through its values so that G, which depends on
    // all three, sees them all too.
    constexpr int kSide = 256;
    FramePtr probe(av_frame_alloc());
    if (!probe)
        return std::nullopt;
    probe->format = format;
    probe->width = kSide;
    probe->height = 2 * kSide;
    if (av_frame_get_buffer(probe.get(), 0) < 0)
        return std::nullopt;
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
    SwsPtr context(sws_getContext(kSide, 2 * kSide, format, kSide, 2 * kSide, AV_PIX_FMT_BGR24,
                                  swsFlags, nullptr, nullptr, nullptr));
    if (!context)
        return std::nullopt;
    const std::optional<YuvToBgrFactors> factors = FactorsOf(*context);
    if (!factors || !SameAsSwscale(*factors, *context, *probe))
        return std::nullopt;
    return factors;
}

}  // namespace tessavo
