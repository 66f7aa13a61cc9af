// Every codec of the registry: written by CAVIFile and read back through
// FFmpeg; the lossless ones give back every crop and plane exactly.

#include <gtest/gtest.h>

#include <set>

#include "VideoTestSupport.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/CAVIFile.h"
#include "video/avi/CodecRegistry.h"
#include "video/Media.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tessavo::test {
namespace {

TEST(VideoCodecRegistry, OffersPicturesSerThenUncompressedFirstAndOnlyEncodersThisBuildHas)
{
    const std::vector<CodecInfo> codecs = MakeMediaBackend()->Codecs();
    ASSERT_GE(codecs.size(), 5u);
    EXPECT_EQ(codecs[0].name, kTiffCodecName);
    EXPECT_EQ(codecs[1].name, kFitsCodecName);
    EXPECT_EQ(codecs[2].name, kPngCodecName);
    EXPECT_EQ(codecs[3].name, kSerCodecName);
    EXPECT_EQ(codecs[4].name, "raw");
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(codecs[i].lossless) << codecs[i].name;
    std::set<std::string> names;
    for (const CodecInfo& c : codecs) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
        EXPECT_FALSE(c.description.empty()) << c.name;
        if (c.name != "raw" && c.name != kSerCodecName && !IsPictureCodec(c.name)) {
            EXPECT_NE(avcodec_find_encoder_by_name(c.name.c_str()), nullptr) << c.name;
        }
    }
    // This platform's FFmpeg has these; a lost entry would go unnoticed.
    // ("png" is the folder of PNG pictures; FFmpeg's PNG in AVI stays in
    // the registry, under the name the pictures took.)
    for (const char* expected : {"ffv1", "ffvhuff", "magicyuv", "utvideo", "huffyuv", "mjpeg", "mpeg4"})
        EXPECT_TRUE(names.count(expected)) << expected;
    EXPECT_TRUE(FindCodec("png"));
}

struct Shape {
    int bitCount;
    int32_t width;
    int32_t height;
};

}  // namespace
}  // namespace tessavo::test

namespace tessavo {
void PrintTo(const CodecEntry& c, std::ostream* os) { *os << c.info.name; }
}  // namespace tessavo

namespace tessavo::test {
namespace {

class CodecRoundTrip : public ::testing::TestWithParam<CodecEntry> {};

TEST_P(CodecRoundTrip, ReadsBackWhatWasWritten)
{
    const CodecEntry& codec = GetParam();
    // Odd and even sizes: padded rows, and chroma of subsampled formats.
    for (const Shape shape : {Shape{24, 42, 10}, Shape{24, 41, 9}, Shape{8, 42, 10}, Shape{8, 41, 9}}) {
        SCOPED_TRACE(std::to_string(shape.bitCount) + "-bit " + std::to_string(shape.width) + "x" +
                     std::to_string(shape.height));
        TempDir dir;
        const std::string path = dir.file("out.avi");
        std::vector<PackedDib> frames;
        for (int i = 0; i < 3; ++i) {
            const bool plane = shape.bitCount == 8;
            if (codec.info.lossless)
                frames.push_back(plane ? PatternPlane(shape.width, shape.height, i)
                                       : PatternFrame(shape.width, shape.height, i));
            else
                frames.push_back(plane ? SmoothPlane(shape.width, shape.height, i)
                                       : SmoothFrame(shape.width, shape.height, i));
        }
        {
            CAVIFile writer(path, 25, -1, -1, [&](const std::string&, int32_t) {
                return std::optional<std::string>(codec.info.name);
            });
            for (const PackedDib& f : frames)
                ASSERT_TRUE(writer.AddFrame(f, std::nullopt)) << writer.failureReason();
        }
        AviFrameSource source(path);
        EXPECT_EQ(source.frameWidth(), shape.width);
        EXPECT_EQ(source.frameHeight(), shape.height);
        const std::vector<Rows> read = ReadAll(source);
        ASSERT_EQ(read.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            if (codec.info.lossless)
                EXPECT_TRUE(read[i] == TightRows(frames[i])) << "frame " << i;
            else  // halved chroma costs ~8 on these steep gradients; a flip costs ~45
                EXPECT_LE(MeanDifference(read[i], TightRows(frames[i])), 12.0) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Video, CodecRoundTrip, ::testing::ValuesIn(AvailableCodecs()),
                         [](const auto& info) { return info.param.info.name; });

}  // namespace
}  // namespace tessavo::test
