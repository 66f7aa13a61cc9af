// Whole runs through the window on raw SER captures made by code (mono and
// colour-mosaic, 8 and 16 bits): the crop views show what the files hold.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "video/Media.h"
#include "video/ser/SerHeader.h"

namespace tessavo {
namespace {

constexpr int32_t kWidth = 64, kHeight = 48, kFrames = 4;

/// A SER capture of a bright disc drifting on a dim, uneven sky: `colourId`
/// 0 (mono) or 8 (RGGB mosaic), `depth` significant bits (8 or 12).
std::string WriteSer(const QString& path, int32_t colourId, int32_t depth)
{
    SerHeader header;
    header.colourId = colourId;
    header.width = kWidth;
    header.height = kHeight;
    header.pixelDepth = depth;
    header.frameCount = kFrames;
    const auto head = header.bytes();
    std::vector<uint8_t> bytes(head.begin(), head.end());
    const uint32_t largest = (1u << depth) - 1;
    for (int32_t i = 0; i < kFrames; ++i)
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t dx = x - 24 - 3 * i, dy = y - 22 - i;
                const bool disc = dx * dx + dy * dy <= 64;
                // Each filter colour a brightness of its own, so that a
                // debayered crop is not grey.
                const uint32_t filter = uint32_t((x & 1) + 2 * (y & 1));
                const uint32_t v =
                    disc ? largest - filter * (largest / 8) : (largest / 40) * (1 + uint32_t(x % 3));
                bytes.push_back(uint8_t(v));
                if (depth > 8)
                    bytes.push_back(uint8_t(v >> 8));
            }
    const std::string file = path.toStdString();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

class WindowCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<TForm1>(MakeMediaBackend());
        form_->Edit4->setText(dir_.filePath(QStringLiteral("out")));
        form_->Edit1->setText(QStringLiteral("24"));
        form_->Edit2->setText(QStringLiteral("24"));
        DialogHooks hooks;
        hooks.chooseVideoFile = [this] { return std::optional<std::string>(input_); };
        hooks.chooseCodec = [this](const std::string&, int32_t) { return std::optional<std::string>(codec_); };
        hooks.showMessage = [this](const std::string& text) { messages_.push_back(text); };
        hooks.ask = [](const std::string&) { return true; };
        form_->setDialogHooks(hooks);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    void RunToTheEnd()
    {
        QSignalSpy ended(form_.get(), &TForm1::runEnded);
        form_->BitBtn1->click();
        ASSERT_TRUE(form_->runActive());
        ASSERT_TRUE(ended.wait(60000));
    }

    std::string Output(const char* suffix) const
    {
        return dir_.filePath(QStringLiteral("out") + QString::fromLatin1(suffix)).toStdString();
    }

    /// The last frame of an output, decoded to 8-bit BGR, as a QImage upright.
    static QImage LastFrame(const std::string& path)
    {
        auto media = MakeMediaBackend();
        auto source = media->OpenVideoSource(path);
        source->OpenFrameDecoder();
        std::optional<DibView> frame;
        for (uint32_t i = 0; i < source->frameCount(); ++i)
            frame = source->readFrame(i);
        if (!frame)
            return {};
        QImage image(frame->width, frame->height, QImage::Format_RGB32);
        for (int32_t y = 0; y < frame->height; ++y) {
            const uint8_t* bgr = frame->row(y);
            for (int32_t x = 0; x < frame->width; ++x, bgr += 3)
                image.setPixel(x, frame->height - 1 - y, qRgb(bgr[2], bgr[1], bgr[0]));
        }
        return image;
    }

    static void ExpectSamePixels(const QImage& shown, const QImage& written)
    {
        ASSERT_FALSE(shown.isNull()) << "the view shows nothing";
        ASSERT_EQ(shown.size(), written.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += (shown.pixel(x, y) & 0xffffffu) != (written.pixel(x, y) & 0xffffffu);
        EXPECT_EQ(differing, 0);
    }

    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
    std::string input_;
    std::string codec_ = "raw";
    std::vector<std::string> messages_;
};

// Per-channel mode on a mono or mosaic capture, 8 or 16 bits a sample: each
// plane's view shows, pixel for pixel, the last frame its AVI holds.
TEST_F(WindowCapture, PerChannelViewsShowWhatTheFilesHold)
{
    const struct {
        int32_t colourId;
        int32_t depth;
        bool debayer;
    } cases[] = {{0, 8, false}, {8, 8, false}, {8, 8, true}, {0, 12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colourId) + ", " + std::to_string(c.depth) + " bits" +
                     (c.debayer ? ", debayer" : ""));
        input_ = WriteSer(dir_.filePath(QStringLiteral("in.ser")), c.colourId, c.depth);
        form_->CheckBox1->setChecked(true);
        form_->CheckBox6->setChecked(c.debayer);
        RunToTheEnd();
        ASSERT_EQ(form_->lastOutcome()->result, RunResult::OutputWritten) << messages_.back();
        const char* suffixes[] = {"r.avi", "g.avi", "b.avi"};
        ImageControl* views[] = {form_->Image2, form_->Image3, form_->Image4};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(suffixes[i]);
            ExpectSamePixels(views[i]->picture().convertToFormat(QImage::Format_RGB32),
                             LastFrame(Output(suffixes[i])));
        }
        // The three planes of a capture with one sample a pixel are one
        // picture three times, and the message says so.
        EXPECT_NE(messages_.back().find("одинаков"), std::string::npos) << messages_.back();
    }
}

// With "Дебайер" the colour crop view shows the debayered colour the AVI
// holds, not the grey mosaic; 12-bit samples are scaled as the file's are.
TEST_F(WindowCapture, DebayeredColourViewShowsWhatTheFileHolds)
{
    for (const int32_t depth : {8, 12}) {
        SCOPED_TRACE(std::to_string(depth) + " bits");
        input_ = WriteSer(dir_.filePath(QStringLiteral("in.ser")), 8, depth);
        form_->CheckBox6->setChecked(true);
        RunToTheEnd();
        ASSERT_EQ(form_->lastOutcome()->result, RunResult::OutputWritten) << messages_.back();
        const QImage written = LastFrame(Output(".avi"));
        ExpectSamePixels(form_->Image2->picture().convertToFormat(QImage::Format_RGB32), written);
        EXPECT_NE(qRed(written.pixel(12, 12)), qBlue(written.pixel(12, 12))) << "the fixture is in colour";
    }
}

}  // namespace
}  // namespace tessavo
