// Converting decoded pictures to bottom-up BGR: the banded conversion, and
// our own loop for 4:4:4 YUV, give the bytes of one single-threaded swscale
// pass with the same flags.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "video/ffmpeg/BgrFrameView.h"
#include "video/ffmpeg/FfmpegHandles.h"
#include "video/ffmpeg/YuvToBgr.h"

namespace tessavo::test {
namespace {

// One parameter set for the banded test; the name becomes the test's name through PrintTo and the
// instantiation's name generator.
struct ConversionCase {
    const char* name;
    AVPixelFormat format;
    int width;
    int height;
    bool bottomUp;  ///< rows handed over with negative linesizes
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

/// A picture of `c`'s format whose every byte, palette included, follows a
/// pattern that mixes rows and columns.
FramePtr PatternPicture(const ConversionCase& c)
{
    FramePtr frame(av_frame_alloc());
    frame->format = c.format;
    frame->width = c.width;
    frame->height = c.height;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    // Every allocated buffer is filled end to end, padding and the palette included, so any byte a
    // conversion reads has a known value. For example, i = 1 and p = 0 gives 7919 >> 2 = 1979,
    // which is stored as 187.
    for (int p = 0; p < 4 && frame->buf[p]; ++p) {
        uint8_t* bytes = frame->buf[p]->data;
        for (size_t i = 0; i < frame->buf[p]->size; ++i)
            bytes[i] = static_cast<uint8_t>((i * 7919u + p * 31u + (i / 613u) * 17u) >> 2);
    }
    // Bottom-up cases point each plane at its last row and negate the stride, so rows are walked
    // upward. Planes 0 and 3 have full height; chroma planes have a rounded-up shifted height.
    if (c.bottomUp) {
        const int planes = av_pix_fmt_count_planes(c.format);
        for (int p = 0; p < planes; ++p) {
            const int rows = p == 0 || p == 3
                                 ? c.height
                                 : AV_CEIL_RSHIFT(c.height, av_pix_fmt_desc_get(c.format)->log2_chroma_h);
            // The pointer moves before the stride is negated, because the offset needs the
            // positive stride. For example, a 4:2:0 chroma plane of height 41 has
            // AV_CEIL_RSHIFT(41, 1) = 21 rows, so its pointer moves 20 strides.
            frame->data[p] += static_cast<ptrdiff_t>(rows - 1) * frame->linesize[p];
            frame->linesize[p] = -frame->linesize[p];
        }
    }
    return frame;
}

/// The same conversion in one pass on one thread, rows written top-down
/// into a bottom-up buffer.
std::vector<uint8_t> SingleThreaded(const AVFrame& frame)
{
    const int w = frame.width;
    const int h = frame.height;
    // Uses the same row length the view must report, because the test compares view.stride times
    // the height with this buffer's size.
    const int stride = static_cast<int>(DibRowStride(static_cast<uint32_t>(w), 24));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * static_cast<size_t>(h));
    SwsPtr sws(sws_getContext(w, h, static_cast<AVPixelFormat>(frame.format), w, h, AV_PIX_FMT_BGR24,
                              SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    EXPECT_TRUE(sws);
    // The destination starts at the last row and the stride is negative, so the picture's top row
    // lands at the end of the buffer, which is bottom-up order.
    uint8_t* dst[4] = {out.data() + static_cast<size_t>(h - 1) * static_cast<size_t>(stride)};
    const int dstStride[4] = {-stride};
    // The whole height goes in as one slice, starting at row 0.
    sws_scale(sws.get(), frame.data, frame.linesize, 0, h, dst, dstStride);
    return out;
}

class BgrConversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(BgrConversions, BandedConversionEqualsOneSingleThreadedPass)
{
    const ConversionCase& c = GetParam();
    const FramePtr picture = PatternPicture(c);
    const std::vector<uint8_t> expected = SingleThreaded(*picture);

    BgrFrameView converter;
    PackedDib buffer;
    // The second round converts the same picture again with the same converter and buffer; both
    // rounds must give identical bytes.
    for (int round = 0; round < 2; ++round) {  // a fresh context, then the kept one
        const DibView view = converter.view(*picture, buffer);
        ASSERT_EQ(view.width, c.width);
        ASSERT_EQ(view.height, c.height);
        // Checked before memcmp so the comparison never reads past either buffer.
        ASSERT_EQ(view.stride * static_cast<size_t>(c.height), expected.size());
        EXPECT_EQ(std::memcmp(view.pixels, expected.data(), expected.size()), 0) << "round " << round;
    }
}

// The cases cover 4:4:4, 4:2:2 and 4:2:0 in both ranges, odd and even widths, rows handed over
// bottom-up, and packed, paletted, grey and already-BGR input.
INSTANTIATE_TEST_SUITE_P(
    Video, BgrConversions,
    ::testing::Values(ConversionCase{"yuvj444p_hd_rows", AV_PIX_FMT_YUVJ444P, 1920, 67, false},
                      ConversionCase{"yuvj444p_odd_bottom_up", AV_PIX_FMT_YUVJ444P, 641, 37, true},
                      ConversionCase{"yuv444p_odd", AV_PIX_FMT_YUV444P, 3, 5, false},
                      ConversionCase{"yuvj422p_even_bottom_up", AV_PIX_FMT_YUVJ422P, 642, 45, true},
                      ConversionCase{"yuvj420p_even", AV_PIX_FMT_YUVJ420P, 1920, 33, false},
                      ConversionCase{"yuvj422p_odd", AV_PIX_FMT_YUVJ422P, 641, 45, false},
                      ConversionCase{"yuvj420p_odd", AV_PIX_FMT_YUVJ420P, 333, 51, false},
                      ConversionCase{"yuv420p_bottom_up", AV_PIX_FMT_YUV420P, 320, 41, true},
                      ConversionCase{"rgb555_bottom_up", AV_PIX_FMT_RGB555LE, 161, 33, true},
                      ConversionCase{"pal8", AV_PIX_FMT_PAL8, 200, 30, false},
                      ConversionCase{"gray", AV_PIX_FMT_GRAY8, 99, 100, false},
                      ConversionCase{"bgr24_top_down", AV_PIX_FMT_BGR24, 130, 29, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same flags that SingleThreaded passes to swscale.
constexpr int kExactFlags = SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND;

/// `picture` converted by swscale into a bottom-up buffer.
std::vector<uint8_t> SwscaleBottomUp(const AVFrame& picture)
{
    const int w = picture.width;
    const int h = picture.height;
    // Rows here are tight, 3 × w bytes with no padding; at 4096 pixels that is 12288 bytes a row.
    std::vector<uint8_t> out(size_t{3} * w * h);
    SwsPtr sws(sws_getContext(w, h, static_cast<AVPixelFormat>(picture.format), w, h, AV_PIX_FMT_BGR24,
                              kExactFlags, nullptr, nullptr, nullptr));
    EXPECT_TRUE(sws);
    uint8_t* dst[4] = {out.data() + size_t{3} * w * (h - 1)};
    const int dstStride[4] = {-3 * w};
    // sws_scale returns the height it wrote, so a full conversion yields h.
    EXPECT_EQ(sws_scale(sws.get(), picture.data, picture.linesize, 0, h, dst, dstStride), h);
    return out;
}

/// Where two conversions first differ, as a message.
std::string FirstDifference(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs)
{
    // Reads theirs at each index of ours, so theirs must be at least as long; both have the same
    // size here. Returns no text when every byte matches, so the EXPECT_EQ below prints only the
    // first mismatch.
    for (size_t i = 0; i < ours.size(); ++i)
        if (ours[i] != theirs[i])
            return "byte " + std::to_string(i) + ": ours " + std::to_string(ours[i]) + ", swscale " +
                   std::to_string(theirs[i]);
    return "";
}

// The whole domain: 4096 x 4096 pictures that hold every (Y, U, V) triple,
// so our loops are proven equal to swscale for every pixel they can meet, in
// both ranges and for each chroma layout. A chroma sample serves 1, 2 or 4
// pixels; those pixels take consecutive Y values, and the samples run
// through every (U, V) pair once per group of Y values.
TEST(YuvToBgr, EveryTripleConvertsAsSwscaleDoes)
{
    // 4096 × 4096 = 2^24 = 256³ pixels, exactly one for each possible (Y, U, V) triple.
    constexpr int kSide = 4096;
    for (const AVPixelFormat format : {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ422P,
                                       AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        // ASSERT_TRUE returns from the whole test on failure, so the remaining formats are not
        // run.
        const std::optional<ExactYuvToBgr> converter = ExactYuvToBgr::Verified(format, kSide, kSide, kExactFlags);
        ASSERT_TRUE(converter) << "the probe found our loop and swscale apart";

        FramePtr picture(av_frame_alloc());
        picture->format = format;
        picture->width = kSide;
        picture->height = kSide;
        ASSERT_GE(av_frame_get_buffer(picture.get(), 0), 0);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        const int shiftX = desc->log2_chroma_w;
        const int shiftY = desc->log2_chroma_h;
        const int chromaWidth = kSide >> shiftX;
        const int perSample = 1 << (shiftX + shiftY);  // pixels one chroma sample serves
        // For 4:2:0, shiftX = shiftY = 1, so perSample = 4 and lumaGroups = 64. There are 2048 ×
        // 2048 samples, which is 64 groups times 65536 (U, V) pairs. For 4:4:4, perSample = 1 and
        // lumaGroups = 256.
        const uint32_t lumaGroups = 256u / static_cast<uint32_t>(perSample);
        for (int row = 0; row < kSide; ++row)
            for (int x = 0; x < kSide; ++x) {
                // Index of the chroma sample that serves this pixel, counted row by row through
                // the chroma plane.
                const uint32_t sample = static_cast<uint32_t>(row >> shiftY) * static_cast<uint32_t>(chromaWidth) +
                                        static_cast<uint32_t>(x >> shiftX);
                // Position of the pixel among those its sample serves. In 4:2:0, row 3, x 5 gives
                // ((3 & 1) << 1) | (5 & 1) = 3.
                const int within = ((row & ((1 << shiftY) - 1)) << shiftX) | (x & ((1 << shiftX) - 1));
                // Continuing that pixel: sample = 1 × 2048 + 2 = 2050, group = 2050 % 64 = 2, so Y
                // = 2 × 4 + 3 = 11.
                const uint32_t group = sample % lumaGroups;
                picture->data[0][row * picture->linesize[0] + x] =
                    static_cast<uint8_t>(group * static_cast<uint32_t>(perSample) + static_cast<uint32_t>(within));
                // The chroma bytes are written once per sample, at the sample's first pixel. For
                // sample 2050, pair = 32, giving U = 32 and V = 0.
                if (within == 0) {
                    const uint32_t pair = sample / lumaGroups;
                    picture->data[1][(row >> shiftY) * picture->linesize[1] + (x >> shiftX)] =
                        static_cast<uint8_t>(pair);
                    picture->data[2][(row >> shiftY) * picture->linesize[2] + (x >> shiftX)] =
                        static_cast<uint8_t>(pair >> 8);
                }
            }

        const std::vector<uint8_t> theirs = SwscaleBottomUp(*picture);
        std::vector<uint8_t> ours(theirs.size());
        // Writes rows of 3 × kSide bytes into ours; the result must equal swscale's bottom-up
        // bytes.
        converter->convert(*picture, ours.data(), size_t{3} * kSide);
        EXPECT_EQ(FirstDifference(ours, theirs), "");
    }
}

// For each listed format and width, Verified returns no converter, and the work is left to
// swscale.
TEST(YuvToBgr, OtherFormatsAndOddWidthsAreLeftToSwscale)
{
    struct Case {
        AVPixelFormat format;
        int width;
    };
    for (const Case c :
         {Case{AV_PIX_FMT_YUVJ422P, 641}, Case{AV_PIX_FMT_YUV420P, 333}, Case{AV_PIX_FMT_GRAY8, 640},
          Case{AV_PIX_FMT_NV12, 640}, Case{AV_PIX_FMT_YUV422P10LE, 640}})
        EXPECT_FALSE(ExactYuvToBgr::Verified(c.format, c.width, 48, kExactFlags))
            << av_get_pix_fmt_name(c.format) << " " << c.width;
}

}  // namespace
}  // namespace tessavo::test
