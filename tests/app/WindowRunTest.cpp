// Whole runs through the window on a small generated AVI, with the dialogs
// answered by the test: the progress counter, the threshold, the drop
// summary, the message and the files read back; per-channel grey views;
// Stop, Start and closing the window while a run goes on; Cancel in each
// dialog; the checks and questions that come before any file is touched.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DecodedVideo.h"
#include "Child.h"
#include "app/ReportDialog.h"
#include "app/TForm1.h"
#include "report/ReportFacts.h"
#include "video/Media.h"

namespace tessavo {
namespace {

constexpr int kFrames = 8;
constexpr int kWidth = 96;
constexpr int kHeight = 72;

/// Records Label5's text each time it is painted.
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

/// A result message without the details that follow the result: each file's
/// size, the frame counts and the threshold.
std::string WithoutDetails(const std::string& message)
{
    QStringList kept;
    for (QString line : QString::fromStdString(message).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Кадров прочитано: ")) || line.startsWith(QStringLiteral("Порог: ")))
            continue;
        if (line.startsWith(QStringLiteral("«")))
            line = line.left(line.lastIndexOf(QStringLiteral("»")) + 1);
        kept << line;
    }
    return kept.join(QLatin1Char('\n')).toStdString();
}

std::vector<std::string> WithoutDetails(const std::vector<std::string>& messages)
{
    std::vector<std::string> bare;
    for (const std::string& message : messages)
        bare.push_back(WithoutDetails(message));
    return bare;
}

/// Runs ffmpeg with `args` and returns its exit code.
int RunFfmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-v", "error"});
    const test::ChildResult result = test::Run(std::move(args));
    if (result.exitCode != 0)
        ADD_FAILURE() << result.err;
    return result.exitCode;
}

class WindowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sampleDir_ = new QTemporaryDir;
        samplePath_ = sampleDir_->filePath(QStringLiteral("disc.avi")).toStdString();
        // A bright disc drifting right by two pixels a frame on a dark sky.
        const QString disc = QStringLiteral("if(lt(hypot(X-30-2*N,Y-36),8),240,12)");
        const QString source =
            QStringLiteral("color=c=black:s=%1x%2:r=10:d=%3,format=rgb24,geq=r='%4':g='%4':b='%4'")
                .arg(kWidth)
                .arg(kHeight)
                .arg(kFrames / 10.0)
                .arg(disc);
        ffmpegResult_ = RunFfmpeg({"-y", "-f", "lavfi", "-i", source.toStdString(), "-c:v", "rawvideo", "-pix_fmt",
                                   "bgr24", samplePath_});
    }
    static void TearDownTestSuite() { delete sampleDir_; }

    void SetUp() override
    {
        ASSERT_EQ(ffmpegResult_, 0) << "ffmpeg could not make the sample";
        form_ = std::make_unique<TForm1>(MakeMediaBackend());
        form_->Edit4->setText(outDir_.filePath(QStringLiteral("out")));
        DialogHooks hooks;
        hooks.chooseVideoFile = [] { return std::optional<std::string>(samplePath_); };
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
        hooks.ask = [this](const std::string& question) {
            questions_.push_back(question);
            return answer_;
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
        auto media = MakeMediaBackend();
        auto source = media->OpenVideoSource(path);
        width = source->frameWidth();
        height = source->frameHeight();
        source->OpenFrameDecoder();
        for (uint32_t i = 0; i < source->frameCount(); ++i)
            EXPECT_TRUE(source->readFrame(i).has_value()) << path << " frame " << i;
        return source->frameCount();
    }

    /// The progress texts painted during a run count up, one frame or more
    /// at a time, and the last one is the run's last frame.
    static void ExpectProgressUpTo(const std::vector<std::string>& painted, int last, int count = kFrames)
    {
        ASSERT_FALSE(painted.empty());
        int before = 0;
        for (const std::string& text : painted) {
            if (text == "0")
                continue;  // the window's text before its first run
            const size_t separator = text.find(" из ");
            ASSERT_NE(separator, std::string::npos) << text;
            const int shown = std::stoi(text.substr(0, separator));
            const int of = std::stoi(text.substr(separator + std::string(" из ").size()));
            EXPECT_EQ(of, count);
            EXPECT_GT(shown, before) << text;
            before = shown;
        }
        EXPECT_EQ(painted.back(), std::to_string(last) + " из " + std::to_string(count));
    }

    /// Paints what the run's end put on the window, as the event loop will.
    void PaintNow()
    {
        form_->repaint();
        QApplication::processEvents();
    }

    static inline QTemporaryDir* sampleDir_ = nullptr;
    static inline std::string samplePath_;
    static inline int ffmpegResult_ = -1;

    QTemporaryDir outDir_;
    std::unique_ptr<TForm1> form_;
    std::vector<std::pair<std::string, int32_t>> codecAsked_;
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    bool answer_ = true;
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
    PaintNow();
    EXPECT_TRUE(workerNamed);
    const RunOutcome& outcome = *form_->lastOutcome();

    ExpectProgressUpTo(progress.texts, kFrames);
    EXPECT_TRUE(questions_.empty());
    EXPECT_GT(outcome.threshold, 0);
    EXPECT_EQ(form_->Edit8->text().toStdString(), std::to_string(outcome.threshold));
    EXPECT_EQ(form_->Label10->text(), QStringLiteral("Дроп: 0 кадров"));
    // The result, then where the output went and its size, the frames and
    // the threshold.
    ASSERT_EQ(messages_.size(), 1u);
    const QFileInfo avi(QString::fromStdString(Output(".avi")));
    EXPECT_EQ(messages_[0], "AVI created\n«" + Output(".avi") + "» — " +
                                QString::number(double(avi.size()) / 1024, 'f', 1)
                                    .replace(QLatin1Char('.'), QLatin1Char(','))
                                    .toStdString() +
                                " КБ\nКадров прочитано: 8, записано: 8, отброшено: 0.\nПорог: " +
                                std::to_string(outcome.threshold) + ".");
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
    PaintNow();

    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("32"));
    ExpectProgressUpTo(progress.texts, kFrames);
    EXPECT_EQ(WithoutDetails(messages_),
              std::vector<std::string>{"AVI created\n«" + Output("r.avi") + "»\n«" + Output("g.avi") + "»\n«" +
                                       Output("b.avi") + "»"});
    const std::vector<std::pair<std::string, int32_t>> asked = {{Output("r.avi"), 8},
                                                                {Output("g.avi"), 8},
                                                                {Output("b.avi"), 8}};
    EXPECT_EQ(codecAsked_, asked);
    // The letters name the plane views while they show planes.
    EXPECT_TRUE(form_->Label14->isVisible() && form_->Label15->isVisible() && form_->Label16->isVisible());
    EXPECT_EQ(form_->Label14->text() + form_->Label15->text() + form_->Label16->text(), QStringLiteral("RGB"));
    form_->CheckBox1->setChecked(false);
    EXPECT_FALSE(form_->Label14->isVisible());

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
// no other follows, and the summary and the message, which says the file
// is partial, still come.
TEST_F(WindowRun, StopEndsTheRunAfterTheFrameInProgress)
{
    onCodec_ = [this] { form_->BitBtn2->click(); };
    PaintedTexts progress(form_->Label5);
    RunToTheEnd();
    PaintNow();

    EXPECT_EQ(form_->lastOutcome()->framesProcessed, 1u);
    ExpectProgressUpTo(progress.texts, 1);
    EXPECT_EQ(form_->Label10->text(), QStringLiteral("Дроп: 0 кадров"));
    EXPECT_EQ(WithoutDetails(messages_),
              std::vector<std::string>{"AVI created\n«" + Output(".avi") + "»\nостановлено после 1 из 8 кадров"});
    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(Output(".avi"), width, height), 1u);

    // Stop with no run does nothing; the next Start, once the user agrees to
    // replace the file, runs the whole video again.
    form_->BitBtn2->click();
    onCodec_ = nullptr;
    RunToTheEnd();
    EXPECT_EQ(questions_, std::vector<std::string>{"Файл «" + Output(".avi") + "» уже существует. Заменить?"});
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, uint32_t{kFrames});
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
    const std::vector<test::DecodedFrame> alone = test::DecodeVideo(Output(".avi"));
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
    EXPECT_TRUE(test::DecodeVideo(outDir_.filePath(QStringLiteral("second.avi")).toStdString()) == alone);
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

// During a run Start is disabled, the title names the input, and the bar
// counts the frames; afterwards Start is enabled again.
TEST_F(WindowRun, DuringARunStartIsDisabledAndTheTitleNamesTheInput)
{
    bool startEnabled = true;
    onCodec_ = [this, &startEnabled] { startEnabled = form_->BitBtn1->isEnabled(); };
    RunToTheEnd();
    EXPECT_FALSE(startEnabled);
    EXPECT_TRUE(form_->BitBtn1->isEnabled());
    EXPECT_TRUE(form_->windowTitle().endsWith(QStringLiteral(" — disc.avi")))
        << form_->windowTitle().toStdString();
    EXPECT_EQ(form_->ProgressBar1->maximum(), kFrames);
    EXPECT_EQ(form_->ProgressBar1->value(), kFrames);
    EXPECT_TRUE(form_->Label13->text().contains(QStringLiteral(" кадр/с, осталось 0:00")))
        << form_->Label13->text().toStdString();
}

// While the codec chooser is open (its own event loop runs) the first frame
// is on the frame view with the crop box where the run places it, and the
// counter says so: a wrong crop size can be seen before anything is written.
TEST_F(WindowRun, TheFirstFrameAndItsCropBoxShowWhileTheCodecIsChosen)
{
    QImage shown;
    QString counter;
    onCodec_ = [&] {
        QTest::qWait(120);  // as long as a user looks at the chooser, in short
        shown = form_->Image1->picture();
        counter = form_->Label5->text();
    };
    RunToTheEnd();
    EXPECT_EQ(counter, QStringLiteral("1 из 8"));
    ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
    // The sky is 12 and the disc 240: pure white is the crop box's frame.
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            white += (shown.pixel(x, y) & 0xffffffu) == 0xffffffu;
    EXPECT_GE(white, 4 * 30) << "the crop box, 40 × 40, drawn around the disc";
}

// A Start that ends before anything is written (a chooser cancelled, the
// plan declined, the codec chooser cancelled) leaves the window as the run
// before left it: pictures, counter, drop summary, fields and title.
TEST_F(WindowRun, ACancelledStartLeavesTheWindowAsBefore)
{
    form_->CheckBox1->setChecked(true);
    RunToTheEnd();
    const auto state = [this] {
        std::vector<QString> texts = {form_->Label5->text(),
                                      form_->Label10->text(),
                                      form_->Edit1->text(),
                                      form_->Edit2->text(),
                                      form_->Edit8->text(),
                                      form_->windowTitle(),
                                      QString::number(form_->ProgressBar1->value())};
        std::vector<QImage> pictures;
        for (ImageControl* view : {form_->Image1, form_->Image2, form_->Image3, form_->Image4})
            pictures.push_back(view->picture());
        return std::make_pair(texts, pictures);
    };
    const auto before = state();
    ASSERT_FALSE(before.second[3].isNull());

    const DialogHooks fine = form_->dialogHooks();
    const struct {
        const char* name;
        std::function<void(DialogHooks&)> cancel;
    } cases[] = {
        {"file chooser", [](DialogHooks& h) { h.chooseVideoFile = [] { return std::optional<std::string>(); }; }},
        {"plan declined", [this](DialogHooks& h) { h.ask = [](const std::string&) { return false; }; }},
        {"codec chooser",
         [this](DialogHooks& h) {
             h.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>(); };
             form_->Edit4->setText(outDir_.filePath(QStringLiteral("fresh")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHooks hooks = fine;
        c.cancel(hooks);
        form_->setDialogHooks(hooks);
        form_->Edit1->setText(QStringLiteral("31"));  // the run would write back 32
        auto expected = before;
        expected.first[2] = QStringLiteral("31");
        RunToTheEnd();
        PaintNow();
        EXPECT_EQ(state(), expected);
        form_->Edit1->setText(before.first[2]);
        form_->Edit4->setText(outDir_.filePath(QStringLiteral("out")));
    }
}

// Several files chosen at once run one after another, each with its outputs
// named after it in the output field's folder, one codec choice for all; a
// file that cannot be read stops no other, and the message lists each.
TEST_F(WindowRun, SeveralInputsInOneStart)
{
    const QString second = outDir_.filePath(QStringLiteral("second.avi"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(samplePath_), second));
    const QString broken = outDir_.filePath(QStringLiteral("broken.avi"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a video at all");
    }
    const QString outputs = outDir_.filePath(QStringLiteral("night"));
    ASSERT_TRUE(QDir().mkpath(outputs));
    form_->Edit4->setText(outputs + QStringLiteral("/anything"));
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseVideoFiles = [&] {
        return std::vector<std::string>{samplePath_, broken.toStdString(), second.toStdString()};
    };
    form_->setDialogHooks(hooks);
    RunToTheEnd();

    const std::vector<TForm1::InputResult>& results = form_->lastResults();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].outcome.result, RunResult::OutputWritten);
    EXPECT_EQ(results[1].outcome.result, RunResult::Failed);
    EXPECT_EQ(results[2].outcome.result, RunResult::OutputWritten);
    const std::string first = (outputs + QStringLiteral("/disc_crop.avi")).toStdString();
    const std::string last = (outputs + QStringLiteral("/second_crop.avi")).toStdString();
    EXPECT_EQ(results[0].outcome.filesWritten, std::vector<std::string>{first});
    EXPECT_EQ(results[2].outcome.filesWritten, std::vector<std::string>{last});
    EXPECT_EQ(codecAsked_.size(), 1u) << "one codec choice serves every input";
    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(first, width, height), uint32_t{kFrames});
    EXPECT_EQ(ReadBack(last, width, height), uint32_t{kFrames});
    ASSERT_EQ(messages_.size(), 1u);
    const std::string& message = messages_[0];
    const size_t a = message.find("«disc.avi»: AVI created");
    const size_t b = message.find("«broken.avi»: Обработка остановлена: ");
    const size_t c = message.find("«second.avi»: AVI created");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && a < b && b < c)
        << message;
    EXPECT_TRUE(form_->windowTitle().endsWith(QStringLiteral(" — second.avi")));
}

// Several folders of pictures chosen at once: each its own run and output,
// named after the folder, beside one another in the output field's folder.
TEST_F(WindowRun, SeveralImageFoldersInOneStart)
{
    QTemporaryDir parent;
    std::vector<std::string> folders;
    for (const char* name : {"first", "second"}) {
        const QString folder = parent.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(RunFfmpeg({"-i", samplePath_, "-frames:v", "2",
                             (folder + QStringLiteral("/img%03d.png")).toStdString()}),
                  0);
        folders.push_back(folder.toStdString());
    }
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseImageFolders = [&](const std::string&) { return folders; };
    form_->setDialogHooks(hooks);
    form_->CheckBox5->setChecked(true);
    RunToTheEnd();

    ASSERT_EQ(form_->lastResults().size(), 2u);
    int32_t width = 0, height = 0;
    for (const char* name : {"first", "second"})
        EXPECT_EQ(ReadBack(outDir_.filePath(QString::fromLatin1(name) + QStringLiteral("_crop.avi")).toStdString(),
                           width, height),
                  2u)
            << name;
    EXPECT_EQ(codecAsked_.size(), 1u);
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
    ASSERT_EQ(RunFfmpeg({"-i", samplePath_, "-frames:v", "3",
                         pictures.filePath(QStringLiteral("img%03d.png")).toStdString()}),
              0);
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
    PaintNow();

    EXPECT_EQ(startedAt, form_->Edit4->text().toStdString());
    ExpectProgressUpTo(progress.texts, 3, 3);
    EXPECT_EQ(form_->Image1->size(), QSize(kWidth, kHeight));
    int32_t width = 0, height = 0;
    EXPECT_EQ(ReadBack(Output(".avi"), width, height), 3u);
}

// What the fields alone tell is refused at Start, before any dialog: no
// file chooser, no run, nothing created.
TEST_F(WindowRun, FieldsThatCannotMakeARunAreRefusedBeforeAnyDialog)
{
    bool fileAsked = false;
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseVideoFile = [&fileAsked] {
        fileAsked = true;
        return std::optional<std::string>(samplePath_);
    };
    form_->setDialogHooks(hooks);
    const struct {
        QLineEdit* edit;
        QString text;
        const char* caption;
    } cases[] = {
        {form_->Edit6, QStringLiteral("x"), "К.поиска"},
        {form_->Edit5, QStringLiteral("0"), "Кадров в сек"},
        {form_->Edit4, outDir_.filePath(QStringLiteral("missing/out")), "Имя результирующего avi"},
        {form_->Edit4, QString(), "Имя результирующего avi"},
        {form_->Edit6, QStringLiteral("-2"), "К.поиска"},
        {form_->Edit1, QStringLiteral("0"), "размер кропа 0 × 40"},
        {form_->Edit1, QStringLiteral("-4"), "размер кропа -4 × 40"},
        {form_->Edit1, QStringLiteral("70000"), "размер кропа 70000 × 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString before = c.edit->text();
        c.edit->setText(c.text);
        messages_.clear();
        form_->BitBtn1->click();
        EXPECT_FALSE(form_->runActive());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].rfind("Обработка не начата: ", 0), 0u) << messages_[0];
        EXPECT_NE(messages_[0].find(c.caption), std::string::npos) << messages_[0];
        c.edit->setText(before);
    }
    EXPECT_FALSE(fileAsked);
    EXPECT_TRUE(codecAsked_.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Output(".avi"))));
}

// Cancel in the file or the folder chooser, on a run after the first, ends
// the Start: the earlier input is not processed again and its output is
// neither asked about nor replaced.
TEST_F(WindowRun, CancelInAChooserEndsTheStart)
{
    RunToTheEnd();
    const QFileInfo written(QString::fromStdString(Output(".avi")));
    const QDateTime writtenAt = written.lastModified();
    codecAsked_.clear();
    messages_.clear();

    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseVideoFile = [] { return std::optional<std::string>(); };
    hooks.chooseImageFolder = [](const std::string&) { return std::optional<std::string>(); };
    form_->setDialogHooks(hooks);
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        form_->CheckBox5->setChecked(folder);
        RunToTheEnd();
        EXPECT_EQ(form_->lastOutcome()->result, RunResult::Cancelled);
        EXPECT_EQ(form_->lastOutcome()->framesProcessed, 0u);
    }
    EXPECT_TRUE(codecAsked_.empty());
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(QFileInfo(written.filePath()).lastModified(), writtenAt);
}

// An existing output is replaced only when the user agrees, asked before
// the codec chooser; a crop larger than the frame is warned about first.
TEST_F(WindowRun, QuestionsBeforeAnyFileIsTouched)
{
    RunToTheEnd();
    const QString file = QString::fromStdString(Output(".avi"));
    const qint64 size = QFileInfo(file).size();
    codecAsked_.clear();
    messages_.clear();

    answer_ = false;
    RunToTheEnd();
    EXPECT_EQ(form_->lastOutcome()->result, RunResult::Cancelled);
    EXPECT_EQ(questions_, std::vector<std::string>{"Файл «" + Output(".avi") + "» уже существует. Заменить?"});
    EXPECT_TRUE(codecAsked_.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(QFileInfo(file).size(), size);

    // A 100-pixel-wide crop on 96 × 72 frames: warned, declined, nothing done.
    questions_.clear();
    form_->Edit1->setText(QStringLiteral("100"));
    RunToTheEnd();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].rfind("Кроп 100 × 40 больше кадра 96 × 72", 0), 0u) << questions_[0];
    EXPECT_EQ(form_->lastOutcome()->result, RunResult::Cancelled);

    // Agreed to both: the run goes on.
    questions_.clear();
    answer_ = true;
    RunToTheEnd();
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(codecAsked_.size(), 1u);
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, uint32_t{kFrames});
}

// A SER file is named only when SER is chosen, at the first kept frame: an
// existing one is replaced only when the user agrees then.
TEST_F(WindowRun, AnExistingSerFileIsAskedAboutWhenSerIsChosen)
{
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>("ser"); };
    form_->setDialogHooks(hooks);
    const std::string ser = Output(".ser");
    {
        QFile earlier(QString::fromStdString(ser));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("another night's capture");
    }

    answer_ = false;
    RunToTheEnd();
    EXPECT_EQ(questions_, std::vector<std::string>{"Файл «" + ser + "» уже существует. Заменить?"});
    EXPECT_EQ(form_->lastOutcome()->result, RunResult::Error);
    EXPECT_EQ(QFileInfo(QString::fromStdString(ser)).size(), qint64(sizeof "another night's capture" - 1));
    // The file kept and the reason: the answer, not a codec left unchosen.
    EXPECT_EQ(messages_.back(), "Запись отменена: файл «" + ser + "» не заменён");

    questions_.clear();
    answer_ = true;
    RunToTheEnd();
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(form_->lastOutcome()->result, RunResult::OutputWritten);
    EXPECT_GT(QFileInfo(QString::fromStdString(ser)).size(), qint64(178));
    // A SER output is announced as one, by the name written.
    EXPECT_EQ(WithoutDetails(messages_.back()), "SER created\n«" + ser + "»");
}

// Per channel, each plane's SER file has its own name: only the one that
// exists is asked about, and declining it leaves it as it was while the other
// planes are written.
TEST_F(WindowRun, EachPlanesSerFileIsAskedAboutByItsOwnName)
{
    form_->CheckBox1->setChecked(true);
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>("ser"); };
    form_->setDialogHooks(hooks);
    const std::string green = Output("g.ser");
    {
        QFile earlier(QString::fromStdString(green));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("another night's capture");
    }

    answer_ = false;
    RunToTheEnd();
    EXPECT_EQ(questions_, std::vector<std::string>{"Файл «" + green + "» уже существует. Заменить?"});
    EXPECT_EQ(form_->lastOutcome()->filesWritten, (std::vector<std::string>{Output("r.ser"), Output("b.ser")}));
    EXPECT_EQ(QFileInfo(QString::fromStdString(green)).size(), qint64(sizeof "another night's capture" - 1));
}

// Cancel in the codec chooser is the user's choice: the message says so,
// without "Error", and no file is created.
TEST_F(WindowRun, CancelInTheCodecChooserReadsAsACancel)
{
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>(); };
    form_->setDialogHooks(hooks);
    RunToTheEnd();
    EXPECT_EQ(messages_,
              std::vector<std::string>{"Запись отменена: сжатие для «" + Output(".avi") + "» не выбрано"});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Output(".avi"))));
}

// The planes and the summary of an earlier run are gone once the next run
// starts; a drop box ticked during the run counts from the next frame.
TEST_F(WindowRun, StartClearsTheEarlierRunAndTheLiveDropBoxCounts)
{
    form_->CheckBox1->setChecked(true);
    RunToTheEnd();
    ASSERT_FALSE(form_->Image3->picture().isNull());

    // The crop window (94 wide, around a disc 30 to 44 pixels from the left
    // edge) leaves every frame: ticking "drop when leaving" while the first frame
    // is written drops the seven after it.
    form_->CheckBox1->setChecked(false);
    form_->Edit1->setText(QStringLiteral("94"));
    bool cleared = false;
    onCodec_ = [this, &cleared] {
        cleared = form_->Image3->picture().isNull() && form_->Image4->picture().isNull() &&
                  form_->Label10->text() == QStringLiteral("Дроп:");
        form_->CheckBox2->setChecked(true);
    };
    RunToTheEnd();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(form_->lastOutcome()->droppedCount, kFrames - 1);
    EXPECT_EQ(form_->Label10->text(), QStringLiteral("Дроп: 7 кадров"));
}

// "Open with": the first Start takes the input the window was started with,
// without the chooser; the next one asks.
TEST_F(WindowRun, TheStartInputIsTheFirstRunsInput)
{
    int fileAsked = 0;
    DialogHooks hooks = form_->dialogHooks();
    hooks.chooseVideoFile = [&fileAsked] {
        ++fileAsked;
        return std::optional<std::string>(samplePath_);
    };
    form_->setDialogHooks(hooks);
    form_->setStartInput(QString::fromStdString(samplePath_));
    RunToTheEnd();
    EXPECT_EQ(fileAsked, 0);
    EXPECT_EQ(form_->lastOutcome()->framesProcessed, uint32_t{kFrames});
    RunToTheEnd();
    EXPECT_EQ(fileAsked, 1);
}

// "Отчёт" opens the report of the run just ended, stopped or finished, in
// Russian, with the settings that differed at Start; a new Start disables it.
TEST_F(WindowRun, TheReportButtonOpensTheLastRunsReport)
{
    EXPECT_FALSE(form_->ReportButton->isEnabled());
    form_->Edit1->setText(QStringLiteral("24"));
    onCodec_ = [this] { form_->BitBtn2->click(); };
    RunToTheEnd();
    ASSERT_TRUE(form_->ReportButton->isEnabled());
    const report::ReportFacts* facts = form_->lastReport();
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->input.name, samplePath_);
    EXPECT_EQ(facts->words.title, "Отчёт о прогоне");
    EXPECT_EQ(facts->changedSettings, (std::vector<std::pair<std::string, std::string>>{{"Ширина кропа", "24"}}));
    EXPECT_EQ(facts->outcome.framesProcessed, 1u);

    form_->ReportButton->click();
    auto* dialog = form_->findChild<ReportDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->picture().width(), 1280);
    dialog->close();

    onCodec_ = [this] { EXPECT_FALSE(form_->ReportButton->isEnabled()) << "not during a run"; };
    RunToTheEnd();
    EXPECT_TRUE(form_->ReportButton->isEnabled());
    EXPECT_EQ(form_->lastReport()->outcome.framesProcessed, uint32_t{kFrames});
}

}  // namespace
}  // namespace tessavo
