// Reading AVI files: every pixel format a capture may use comes out as
// 24-bit bottom-up BGR, in order, with or without decoding ahead.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AviTestAccess.h"
#include "TextFiles.h"
#include "VideoTestSupport.h"
#include "frame/RunError.h"
#include "video/avi/AviDecoder.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/MappedRawAvi.h"
#include "video/avi/CAVIFile.h"
#include "video/ffmpeg/FfmpegHandles.h"

namespace tessavo::test {
namespace {

// One encoding to read: the frame size, the ffmpeg output options, and whether the decoded frames
// can be compared with the encoded pictures themselves. Rows of 641, 42, 41 and 43 pixels take
// 1923, 126, 123 and 129 bytes, none a multiple of 4.
struct AviCase {
    const char* name;
    int32_t width;
    int32_t height;
    const char* encode;  ///< ffmpeg output options
    // When false, the expected frames come from decoding the same AVI with ffmpeg, so the formats
    // that change pixel values still have an exact reference.
    bool lossless;       ///< decoded frames equal the pictures encoded
};

// Each raw BGR24 size comes twice. The bottom-up variant flips the picture with vflip and stores
// it with flipped_raw_rgb, so both row orders must come out as the same bottom-up BGR.
const AviCase kAviCases[] = {
    {"bgr24_641_top_down", 641, 7, "-c:v rawvideo -pix_fmt bgr24", true},
    {"bgr24_641_bottom_up", 641, 7, "-vf vflip -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1", true},
    {"bgr24_42_top_down", 42, 5, "-c:v rawvideo -pix_fmt bgr24", true},
    {"bgr24_42_bottom_up", 42, 5, "-vf vflip -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1", true},
    {"pal8", 42, 6, "-c:v rawvideo -pix_fmt pal8", false},
    {"rgb555", 41, 6, "-c:v rawvideo -pix_fmt rgb555le", false},
    {"gray_y800", 41, 6, "-c:v rawvideo -pix_fmt gray -vtag Y800", false},
    {"mjpeg", 48, 32, "-c:v mjpeg -q:v 3", false},
    {"ffv1", 43, 9, "-c:v ffv1", true},
};
// The number of pictures written per case. The source must report exactly this count, and
// readFrame(kFrames) must return nothing.
constexpr int kFrames = 4;
// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const AviCase& c, std::ostream* os) { *os << c.name; }

class AviSourceFormats : public ::testing::TestWithParam<AviCase> {};

// Each case writes kFrames numbered pictures as raw BGR24, has ffmpeg encode them into an AVI with
// the case's options, and then reads the AVI twice through AviFrameSource: once decoding on the
// caller's thread and once decoding ahead. Both passes must report the size and frame count and
// return frames equal to the expected rows.
TEST_P(AviSourceFormats, DecodesEveryFrameAsBottomUpBgr)
{
    const AviCase& c = GetParam();
    TempDir dir;
    std::vector<PackedDib> pictures;
    for (int i = 0; i < kFrames; ++i)
        pictures.push_back(PatternFrame(c.width, c.height, i));
    WriteRawInput(dir.file("in.bgr"), pictures);
    const std::string avi = dir.file("in.avi");
    // The input options describe the raw file: BGR24 at the case's size and 25 frames a second.
    // The case's encode words are appended next and the output path last, where ffmpeg expects it.
    std::vector<std::string> args = {"-f",       "rawvideo",
                                     "-pix_fmt", "bgr24",
                                     "-s",       std::to_string(c.width) + "x" + std::to_string(c.height),
                                     "-r",       "25",
                                     "-i",       dir.file("in.bgr")};
    for (const std::string& word : Words(c.encode))
        args.push_back(word);
    args.push_back(avi);
    Ffmpeg(args);

    std::vector<Rows> expected;
    if (c.lossless)
        for (const PackedDib& p : pictures)
            expected.push_back(TightRows(p));
    else
        expected = FfmpegDecode(avi, c.width, c.height);
    // ASSERT stops the test here so that expected[i] below is never indexed past its end.
    ASSERT_EQ(expected.size(), size_t{kFrames});

    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "decoding ahead" : "decoding on the caller's thread");
        AviFrameSource source(avi, ahead);
        EXPECT_EQ(source.frameWidth(), c.width);
        EXPECT_EQ(source.frameHeight(), c.height);
        ASSERT_EQ(source.frameCount(), uint32_t{kFrames});
        source.OpenFrameDecoder();
        for (uint32_t i = 0; i < kFrames; ++i) {
            std::optional<DibView> frame = source.readFrame(i);
            ASSERT_TRUE(frame) << "frame " << i;
            EXPECT_EQ(frame->width, c.width);
            EXPECT_EQ(frame->height, c.height);
            // The stride may exceed 3 x width, so the frames are compared through TightRows rather
            // than as raw buffers.
            EXPECT_GE(frame->stride, size_t(3 * c.width));
            EXPECT_TRUE(TightRows(*frame) == expected[i]) << "frame " << i;
        }
        // Reading one past the last frame yields an empty optional rather than an error.
        EXPECT_FALSE(source.readFrame(kFrames));
    }
}

INSTANTIATE_TEST_SUITE_P(Video, AviSourceFormats, ::testing::ValuesIn(kAviCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One way opening can fail, with the text the RunError message must contain.
struct OpenFailure {
    const char* name;
    const char* make;      ///< ffmpeg arguments making the file, or "" for raw bytes
    const char* contents;  ///< bytes written when `make` is empty (nullptr: no file)
    const char* reason;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class AviSourceOpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(AviSourceOpenFailures, NameTheFileAndTheReason)
{
    const OpenFailure& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("capture.avi");
    // A non-empty make lets ffmpeg build the file. Otherwise the contents are written as they are,
    // and a null contents leaves no file at all, which is the missing case.
    if (*c.make) {
        std::vector<std::string> args = Words(c.make);
        args.push_back(path);
        Ffmpeg(args);
    } else if (c.contents)
        std::ofstream(path) << c.contents;
    // The constructor must throw. Its message has to name the path in single quotes and contain
    // the case's reason.
    try {
        AviFrameSource source(path);
        ADD_FAILURE() << "opened";
    } catch (const RunError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + path + "'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Video, AviSourceOpenFailures,
    ::testing::Values(OpenFailure{"missing", "", nullptr, "No such file or directory"},
                      OpenFailure{"not_a_video", "", "these are not the frames you are looking for",
                                  "Invalid data found"},
                      OpenFailure{"audio_only", "-f lavfi -i sine=duration=0.2 -c:a pcm_s16le", nullptr,
                                  "holds no video stream"}),
    [](const auto& info) { return std::string(info.param.name); });

// Binary mode writes the bytes unchanged, with no newline translation, which the patched AVI
// needs.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG-coded AVI of four frames. Frame 1 is corrupted, and the test checks that it alone is
// reported as damaged.
TEST(VideoAviSource, DamagedFrameIsNamedAndTheFramesAfterItAreRead)
{
    TempDir dir;
    std::vector<PackedDib> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(PatternFrame(16, 8, i));
    WriteRawInput(dir.file("in.bgr"), pictures);
    const std::string avi = dir.file("png.avi");
    Ffmpeg({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "16x8", "-r", "25", "-i", dir.file("in.bgr"), "-c:v",
            "png", avi});
    // Break the signature of the second picture: the PNG decoder refuses it.
    std::string bytes = test::ReadText(avi);
    const size_t first = bytes.find("\x89PNG");
    // The search starts past the first signature, so it finds the second picture, which is frame
    // 1.
    const size_t second = bytes.find("\x89PNG", first + 1);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 1] = 'X';
    WriteFile(avi, bytes);

    for (bool ahead : {false, true}) {
        AviFrameSource source(avi, ahead);
        source.OpenFrameDecoder();
        SCOPED_TRACE(ahead ? "decoding ahead" : "decoding in readFrame");
        ASSERT_TRUE(source.readFrame(0));
        // The failed frame returns nothing, yet the report is Damaged rather than End, and its
        // facts name the frame, the file and the decoder's error.
        EXPECT_FALSE(source.readFrame(1));
        EXPECT_EQ(source.lastReport().state, FrameState::Damaged);
        const std::string expected = "frame 1 of '" + avi + "' failed: " + AvErrorText(AVERROR_INVALIDDATA);
        const std::string what = EnglishLine(source.lastReport().facts);
        EXPECT_NE(what.find(expected), std::string::npos) << what;
        // Frames 2 and 3 still decode exactly, so a damaged frame does not end the run.
        for (uint32_t i : {2u, 3u}) {
            const std::optional<DibView> frame = source.readFrame(i);
            ASSERT_TRUE(frame) << "frame " << i;
            EXPECT_TRUE(TightRows(*frame) == TightRows(pictures[i])) << "frame " << i;
        }
        EXPECT_FALSE(source.readFrame(4));
        // End is reported only once a read goes past the last frame.
        EXPECT_EQ(source.lastReport().state, FrameState::End);
    }
}

// How a capture is cut short, with the count the source still promises and the number of frames it
// actually delivers.
struct TruncationCase {
    const char* name;
    bool completed;        ///< the writer finished (header holds the length)
    int cutBytesFromLast;  ///< bytes of the last frame's chunk cut off (0: none)
    uint32_t frameCount;   ///< what the source promises
    uint32_t framesRead;   ///< what it delivers
};

void PrintTo(const TruncationCase& c, std::ostream* os) { *os << c.name; }

class AviSourceTruncated : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(AviSourceTruncated, EndsWithoutErrorAtTheLastWholeFrame)
{
    const TruncationCase& c = GetParam();
    TempDir dir;
    const std::string avi = dir.file("capture.avi");
    std::vector<PackedDib> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.push_back(PatternFrame(42, 6, i));
    // A completed file comes from CAVIFile adding all five pictures. Otherwise WriteAndDie leaves
    // a capture whose writer stopped before finishing.
    if (c.completed) {
        CAVIFile writer(avi, 25);
        for (const PackedDib& p : pictures)
            ASSERT_TRUE(writer.AddFrame(p, std::nullopt));
    } else {
        WriteAndDie(avi, pictures);
    }
    if (c.cutBytesFromLast > 0) {
        // Cut inside the last frame's chunk: everything after it goes too.
        const std::string bytes = test::ReadText(avi);
        // The last picture's pixel bytes, biSizeImage long, are located in the file with rfind.
        // Resizing to their end minus cutBytesFromLast removes the tail of that chunk and
        // everything after it.
        const std::string lastRows(reinterpret_cast<const char*>(pictures.back().pixels()),
                                   pictures.back().header().biSizeImage);
        const size_t at = bytes.rfind(lastRows);
        ASSERT_NE(at, std::string::npos);
        std::filesystem::resize_file(avi, at + lastRows.size() - size_t(c.cutBytesFromLast));
    }

    for (bool ahead : {false, true}) {
        AviFrameSource source(avi, ahead);
        // Every case still reports 5 frames, but a cut last chunk delivers only 4. Reading at
        // frameCount must then return nothing rather than fail.
        EXPECT_EQ(source.frameCount(), c.frameCount);
        const std::vector<Rows> frames = ReadAll(source);
        ASSERT_EQ(frames.size(), c.framesRead);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(frames[i] == TightRows(pictures[i])) << "frame " << i;
        EXPECT_FALSE(source.readFrame(c.frameCount));
    }
}

INSTANTIATE_TEST_SUITE_P(Video, AviSourceTruncated,
                         ::testing::Values(TruncationCase{"killed_writer", false, 0, 5, 5},
                                           TruncationCase{"killed_writer_partial_last_chunk", false, 100, 5, 4},
                                           TruncationCase{"completed_then_cut_in_last_frame", true, 100, 5, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Classic bottom-up BGR24 files are served in place from a mapping of the
// file (the other layouts: MappedRawAviTest). A file that shrinks while
// mapped ends the frames at the last one it still holds whole, without a
// SIGBUS.
TEST(VideoMappedRawAvi, ServesTheClassicLayoutInPlaceAndEndsWhereAShrunkFileEnds)
{
    TempDir dir;
    const std::string colour = dir.file("colour.avi");
    const std::string planes = dir.file("plane.avi");
    std::vector<PackedDib> pictures;
    {
        // Both writers end with the block, before either file is opened for reading.
        CAVIFile writer(colour, 25), planeWriter(planes, 25);
        for (int i = 0; i < 6; ++i) {
            pictures.push_back(PatternFrame(42, 30, i));
            ASSERT_TRUE(writer.AddFrame(pictures.back(), std::nullopt));
            ASSERT_TRUE(planeWriter.AddFrame(PatternPlane(42, 30, i), std::nullopt));
        }
    }
    EXPECT_TRUE(MappedRawAvi::Open(planes, 42, 30)) << "a grey palette";
    // A size other than the stream's 42 x 30 makes Open return null.
    EXPECT_FALSE(MappedRawAvi::Open(colour, 40, 30)) << "another size than the stream's";
    const std::unique_ptr<MappedRawAvi> mapped = MappedRawAvi::Open(colour, 42, 30);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->indexedFrames(), 6u);

    AviFrameSource source(colour);
    for (uint32_t i = 0; i < 2; ++i) {
        const std::optional<DibView> frame = source.readFrame(i);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(TightRows(*frame) == TightRows(pictures[i])) << "frame " << i;
    }
    // Cut inside frame 4: frames 2 and 3 are still whole.
    const std::string bytes = test::ReadText(colour);
    const std::string rows4(reinterpret_cast<const char*>(pictures[4].pixels()), pictures[4].header().biSizeImage);
    const size_t at = bytes.rfind(rows4);
    ASSERT_NE(at, std::string::npos);
    // The file is cut halfway through frame 4's rows while the source holds it open. Frames 2 and
    // 3 lie wholly before the cut.
    std::filesystem::resize_file(colour, at + rows4.size() / 2);
    for (uint32_t i = 2; i < 4; ++i) {
        const std::optional<DibView> frame = source.readFrame(i);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(TightRows(*frame) == TightRows(pictures[i])) << "frame " << i;
    }
    // Frame 4 is only partly present and frame 5 is gone, so both return nothing.
    EXPECT_FALSE(source.readFrame(4));
    EXPECT_FALSE(source.readFrame(5));
}

// Asking for frame 2 first passes over frames 0 and 1. Going back to frame 1 afterwards throws a
// RunError instead of returning a frame.
TEST(VideoAviSource, FramesAreReadInOrderOnly)
{
    TempDir dir;
    const std::string avi = dir.file("a.avi");
    {
        CAVIFile writer(avi, 25);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.AddFrame(PatternFrame(8, 4, i), std::nullopt));
    }
    AviFrameSource source(avi);
    // Skipping ahead decodes and passes over frame 0 and 1.
    std::optional<DibView> frame = source.readFrame(2);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(TightRows(*frame) == TightRows(PatternFrame(8, 4, 2)));
    EXPECT_THROW(source.readFrame(1), RunError);
}

/// Every frame `decoder` delivers, converted to BGR as AviFrameSource does.
std::vector<Rows> DecodeAll(AviDecoder& decoder)
{
    // Feeds DecodeNext on this decoder to the shared helper and keeps only the converted frames.
    return test::DecodeAll([&decoder](AVFrame& picture) { return DecodeNext(decoder, picture); }).frames;
}

// The memory entry reads an AVI as the path entry reads the file: the index
// at the end of a completed file is reached by seeking, a capture whose
// writer died is counted and read again from the top, compressed streams
// decode alike.
TEST(VideoAviDecoder, BytesInMemoryReadAsTheFile)
{
    // A null codec makes the file with WriteAndDie instead of CAVIFile. A bitCount of 8 writes
    // PatternPlane pictures instead of colour ones.
    struct Case {
        const char* name;
        const char* codec;  ///< nullptr: a writer killed before completing
        int32_t bitCount;
    };
    const Case cases[] = {{"raw", "raw", 24},
                          {"raw_plane", "raw", 8},
                          {"mjpeg", "mjpeg", 24},
                          {"killed_writer", nullptr, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string avi = dir.file("capture.avi");
        std::vector<PackedDib> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.push_back(c.bitCount == 8 ? PatternPlane(10, 6, i) : PatternFrame(10, 6, i));
        if (c.codec) {
            const std::string codec = c.codec;
            // The callback returns the case's codec name for every request, so the writer stores
            // raw or MJPEG frames as the case asks.
            CAVIFile writer(avi, 25, -1, -1,
                            [codec](const std::string&, int32_t) { return std::optional<std::string>(codec); });
            for (const PackedDib& p : pictures)
                ASSERT_TRUE(writer.AddFrame(p, std::nullopt)) << writer.failureReason();
        } else {
            WriteAndDie(avi, pictures);
        }
        const std::string bytes = test::ReadText(avi);

        // The same bytes are opened twice, from the path and from memory. The memory decoder must
        // report its label as its path and match the file decoder's frame count and decoded
        // frames.
        AviDecoder fromFile(avi);
        const std::unique_ptr<AviDecoder> fromMemory =
            AviTestAccess::FromBytes("capture in memory", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(fromMemory->path(), "capture in memory");
        EXPECT_EQ(fromMemory->width(), 10);
        EXPECT_EQ(fromMemory->height(), 6);
        EXPECT_EQ(fromMemory->frameCount(), 3u);
        EXPECT_EQ(fromMemory->frameCount(), fromFile.frameCount());
        const std::vector<Rows> expected = DecodeAll(fromFile);
        EXPECT_EQ(expected.size(), 3u);
        EXPECT_TRUE(DecodeAll(*fromMemory) == expected);
    }
}

// Bytes that are no AVI must raise a RunError naming the label in single quotes, together with
// ffmpeg's invalid-data text.
TEST(VideoAviDecoder, BytesInMemoryThatAreNoAviNameTheirNameAndTheReason)
{
    const std::string text = "these are not the frames you are looking for";
    try {
        AviTestAccess::FromBytes("pasted capture", std::vector<uint8_t>(text.begin(), text.end()));
        ADD_FAILURE() << "opened";
    } catch (const RunError& e) {
        EXPECT_NE(std::string(e.what()).find("'pasted capture'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(AvErrorText(AVERROR_INVALIDDATA)), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tessavo::test
