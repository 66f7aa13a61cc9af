// Whole runs through the window on a small generated AVI, with the dialogs
// answered by the test: the progress counter frame by frame, the threshold,
// the drop summary, the message and the files read back; per-channel grey
// views; Stop, Start and closing the window while a run goes on.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TForm1.h"
#include "video/FfmpegMedia.h"

namespace tessavo {
namespace {

constexpr int kFrames = 8;
constexpr int kWidth = 96;
constexpr int kHeight = 72;

/// Records Label5's text each time it is painted: the written frames repaint
/// it at once, so each one leaves its text here.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    std::vector<std::string> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint) {
            const std::string text = label_->text().toStdString();
            if (texts.empty() || texts.back() != text)
                texts.push_back(text);
        }
        return false;
    }

private:
    QLabel* label_;
};

class WindowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sampleDir_ = new QTemporaryDir;
        samplePath_ = sampleDir_->filePath(QStringLiteral("disc.avi")).toStdString();
        // A bright disc drifting right by two pixels a frame on a dark sky.
        const QString disc = QStringLiteral("if(lt(hypot(X-30-2*N,Y-36),8),240,12)");
        const QStringList args = {
            QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=black:s=%1x%2:r=10:d=%3,format=rgb24,geq=r='%4':g='%4':b='%4'")
                .arg(kWidth).arg(kHeight).arg(kFrames / 10.0).arg(disc),
            QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr24"),
            QString::fromStdString(samplePath_)};
        ffmpegResult_ = QProcess::execute(QStringLiteral("ffmpeg"), args);
    }
    static void TearDownTestSuite() { delete sampleDir_; }

    void SetUp() override
    {
        ASSERT_EQ(ffmpegResult_, 0) << "ffmpeg could not make the sample";
        form_ = std::make_unique<TForm1>(MakeFfmpegMediaBackend());
        form_->Edit4->setText(outDir_.filePath(QStringLiteral("out")));
        DialogHooks hooks;
        hooks.chooseAviFile = [] { return std::optional<std::string>(samplePath_); };
        hooks.chooseCodec = [this](const std::string& path, int32_t bitCount) {
            codecAsked_.emplace_back(path, bitCount);
            if (onCodec_)
                onCodec_();
            return std::optional<std::string>("raw");
        };
        hooks.showMessage = [this](const std::string& text) {
            messages_.push_back(text);
            if (onMessage_)
                onMessage_();
        };
        form_->setDialogHooks(hooks);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    /// Presses Start and waits for the run's worker to finish.
    void RunToTheEnd()
    {
        QSignalSpy ended(form_.get(), &TForm1::runEnded);
        form_->BitBtn1->click();
        ASSERT_TRUE(form_->runActive());
        ASSERT_TRUE(ended.wait(60000));
        ASSERT_FALSE(form_->runActive());
        ASSERT_TRUE(form_->lastOutcome().has_value());
    }

    std::string Output(const char* suffix) const
    {
        return outDir_.filePath(QStringLiteral("out") + QString::fromLatin1(suffix)).toStdString();
    }

    /// Frames in the AVI at `path`, each decoded.
    uint32_t ReadBack(const std::string& path, int32_t& width, int32_t& height)
    {
        auto media = MakeFfmpegMediaBackend();
        auto source = media->OpenAviSource(path);
        width = source->frameWidth();
        height = source->frameHeight();
        source->OpenAviFrameDecoder();
        for (uint32_t i = 0; i < source->frameCount(); ++i)
            EXPECT_TRUE(source->readFrame(i).has_value()) << path << " frame " << i;
        return source->frameCount();
    }

    static std::vector<std::string> ExpectedProgress(int last)
    {
        std::vector<std::string> texts;
        for (int i = 1; i <= last; ++i)
            texts.push_back(std::to_string(i) + " из " + std::to_string(kFrames));
        return texts;
    }

    static inline QTemporaryDir* sampleDir_ = nullptr;
    static inline std::string samplePath_;
    static inline int ffmpegResult_ = -1;

    QTemporaryDir outDir_;
    std::unique_ptr<TForm1> form_;
    std::vector<std::pair<std::string, int32_t>> codecAsked_;
    std::vector<std::string> messages_;
    std::function<void()> onCodec_;
    std::function<void()> onMessage_;
};

/// Whether a thread of this process is named `name` (Linux only; elsewhere true).
bool ThreadNamed(const QString& name)
{
#ifdef Q_OS_LINUX
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            return true;
    }
    return false;
#else
    Q_UNUSED(name);
    return true;
#endif
}

TEST_F(WindowRun, ColourRunShowsEveryFrameAndWritesTheAvi)
{
    bool workerNamed = false;
    onCodec_ = [&workerNamed] { workerNamed = ThreadNamed(QStringLiteral("ComputeThread")); };
    PaintedTexts progress(form_->Label5);
    RunToTheEnd();
    EXPECT_TRUE(workerNamed);
    const RunOutcome& outcome = *form_->lastOutcome();

    EXPECT_EQ(progress.texts, ExpectedProgress(kFrames));
    EXPECT_GT(outcome.threshold, 0);
    EXPECT_EQ(form_->Edit8->text().toStdString(), std::to_string(outcome.threshold));
    EXPECT_EQ(form_->Label10->text(), QStringLiteral("Дроп: 0 кадров"));
    EXPECT_EQ(messages_, std::vector<std::string>{"AVI created"});
    ASSERT_EQ(codecAsked_.size(), 1u);
    EXPECT_EQ(codecAsked_[0], std::make_pair(Output(".avi"), int32_t{24}));

    // The views hold the last frame and its crop at their natural sizes.
    EXPECT_EQ(form_->Image1->geometry(), QRect(16, 16, kWidth, kHeight));
    EXPECT_EQ(form_->Image2->geometry(), QRect(672, 16, 40, 40));
    // The crop follows the disc: its centre is bright.
    EXPECT_GT(qRed(form_->Image2->picture().pixel(20, 20)), 200);

    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(Output(".avi"), width, height), uint32_t{kFrames});
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 40);
}

TEST_F(WindowRun, PerChannelRunShowsThreeGreyPlanes)
{
    form_->CheckBox1->setChecked(true);
    form_->Edit1->setText(QStringLiteral("31"));  // made even: 32
    PaintedTexts progress(form_->Label5);
    RunToTheEnd();

    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("32"));
    EXPECT_EQ(progress.texts, ExpectedProgress(kFrames));
    EXPECT_EQ(messages_, std::vector<std::string>{"AVI created"});
    const std::vector<std::pair<std::string, int32_t>> asked = {
        {Output("r.avi"), 8}, {Output("g.avi"), 8}, {Output("b.avi"), 8}};
    EXPECT_EQ(codecAsked_, asked);

    for (ImageControl* view : {form_->Image2, form_->Image3, form_->Image4}) {
        SCOPED_TRACE(view->objectName().toStdString());
        const QImage& plane = view->picture();
        EXPECT_EQ(plane.size(), QSize(32, 40));
        EXPECT_EQ(plane.format(), QImage::Format_Indexed8);
        ASSERT_EQ(plane.colorCount(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(plane.color(i), qRgb(i, i, i));
        EXPECT_GT(plane.pixelIndex(16, 20), 200);  // the disc
        EXPECT_LT(plane.pixelIndex(0, 0), 40);     // the sky
    }
    for (const char* suffix : {"r.avi", "g.avi", "b.avi"}) {
        int32_t width = 0, height = 0;
        EXPECT_EQ(ReadBack(Output(suffix), width, height), uint32_t{kFrames}) << suffix;
        EXPECT_EQ(width, 32);
    }
}

// Stop pressed while the first frame is being written: that frame completes,
// no other follows, and the summary and the message still come.
TEST_F(WindowRun, StopEndsTheRunAfterTheFrameInProgress)
{
    onCodec_ = [this] { form_->BitBtn2->click(); };
    PaintedTexts progress(form_->Label5);
    RunToTheEnd();

    EXPECT_EQ(form_->lastOutcome()->framesProcessed, 1u);
    EXPECT_EQ(progress.texts, ExpectedProgress(1));
    EXPECT_EQ(form_->Label10->text(), QStringLiteral("Дроп: 0 кадров"));
    EXPECT_EQ(messages_.size(), 1u);
    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(Output(".avi"), width, height), 1u);

    // Stop with no run does nothing; the next Start runs the whole video again.
    form_->BitBtn2->click();
    onCodec_ = nullptr;
    RunToTheEnd();
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, uint32_t{kFrames});
}

/// The decoded frames of the AVI at `path`, rows as they come.
std::vector<std::vector<uint8_t>> DecodedFrames(const std::string& path)
{
    auto source = MakeFfmpegMediaBackend()->OpenAviSource(path);
    source->OpenAviFrameDecoder();
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < source->frameCount(); ++i) {
        const std::optional<DibView> frame = source->readFrame(i);
        if (!frame)
            break;
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < frame->height; ++y)
            bytes.insert(bytes.end(), frame->row(y), frame->row(y) + 3 * size_t(frame->width));
        frames.push_back(std::move(bytes));
    }
    return frames;
}

// A run leaves nothing to the next: after a run that counted the dark sky in a
// larger crop (brightness factor 0), a run dropping on fall gives what it
// gives in a fresh window. The full-frame box cannot change during a run.
TEST_F(WindowRun, TwoRunsInOneWindowGiveWhatTwoFreshWindowsGive)
{
    const auto secondRun = [this](TForm1& form) {
        form.Edit1->setText(QStringLiteral("40"));
        form.Edit2->setText(QStringLiteral("40"));
        form.Edit3->setText(QStringLiteral("0,5"));
        form.CheckBox3->setChecked(true);
    };
    // The second run alone, in this window, into out.avi.
    secondRun(*form_);
    bool boxDisabled = false;
    onCodec_ = [this, &boxDisabled] { boxDisabled = !form_->CheckBox4->isEnabled(); };
    RunToTheEnd();
    EXPECT_TRUE(boxDisabled);
    EXPECT_TRUE(form_->CheckBox4->isEnabled());
    const std::vector<std::vector<uint8_t>> alone = DecodedFrames(Output(".avi"));
    const int32_t aloneDropped = form_->lastOutcome()->droppedCount;
    EXPECT_EQ(alone.size(), size_t(kFrames));

    // A fresh window: first the other run, then the same second run.
    SetUp();
    form_->Edit1->setText(QStringLiteral("64"));
    form_->Edit2->setText(QStringLiteral("64"));
    form_->Edit3->setText(QStringLiteral("0"));
    form_->Edit4->setText(outDir_.filePath(QStringLiteral("first")));
    RunToTheEnd();
    form_->Edit4->setText(outDir_.filePath(QStringLiteral("second")));
    secondRun(*form_);
    RunToTheEnd();
    EXPECT_EQ(form_->lastOutcome()->droppedCount, aloneDropped);
    EXPECT_TRUE(DecodedFrames(outDir_.filePath(QStringLiteral("second.avi")).toStdString()) == alone);
}

// Start pressed during a frame step and again while the result message is
// open (before the clean-up): both are ignored, one run does all the frames.
TEST_F(WindowRun, StartDuringARunIsIgnored)
{
    onCodec_ = [this] { form_->BitBtn1->click(); };
    onMessage_ = [this] { form_->BitBtn1->click(); };
    QSignalSpy ended(form_.get(), &TForm1::runEnded);
    RunToTheEnd();
    QTest::qWait(100);

    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form_->runActive());
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, uint32_t{kFrames});
    EXPECT_EQ(codecAsked_.size(), 1u);
    EXPECT_EQ(messages_.size(), 1u);
}

// Closing the window during a run: it stays open until the run has stopped
// after the frame in progress and its file is complete, then closes.
TEST_F(WindowRun, ClosingDuringARunCompletesTheFilesThenCloses)
{
    bool closedAtOnce = true;
    onCodec_ = [this, &closedAtOnce] { closedAtOnce = form_->close(); };
    RunToTheEnd();
    QApplication::processEvents();

    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, 1u);
    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(Output(".avi"), width, height), 1u);
    EXPECT_EQ(width, 40);
}

// Folder input: the chooser opens at the output stem's text and every
// picture of the folder becomes a frame.
TEST_F(WindowRun, ImageFolderRunReadsThePicturesInOrder)
{
    QTemporaryDir pictures;
    const QStringList args = {
        QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), QString::fromStdString(samplePath_),
        QStringLiteral("-frames:v"), QStringLiteral("3"), pictures.filePath(QStringLiteral("img%03d.png"))};
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), args), 0);
    std::string startedAt;
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseImageFolder = [&](const std::string& start) {
        startedAt = start;
        return std::optional<std::string>(pictures.path().toStdString());
    };
    form_->setDialogHooks(hooks);
    form_->CheckBox5->setChecked(true);
    PaintedTexts progress(form_->Label5);
    RunToTheEnd();

    EXPECT_EQ(startedAt, form_->Edit4->text().toStdString());
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"1 из 3", "2 из 3", "3 из 3"}));
    EXPECT_EQ(form_->Image1->size(), QSize(kWidth, kHeight));
    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(Output(".avi"), width, height), 3u);
}

// A field that is not a number fails inside the first step on the window's
// thread; the failure reaches the worker, which ends the run there.
TEST_F(WindowRun, FailureInAStepEndsTheRun)
{
    form_->Edit6->setText(QStringLiteral("x"));
    RunToTheEnd();
    EXPECT_EQ(form_->lastOutcome()->result, RunResult::Failed);
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, 0u);
    EXPECT_TRUE(codecAsked_.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Output(".avi"))));
}

}  // namespace
}  // namespace tessavo
