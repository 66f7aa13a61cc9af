// The window in English: the locale rule, then every text the window shows
// (its controls, its messages, the codec chooser, the report's words, the
// system's and FFmpeg's reasons) with the English translation installed, and
// the same reasons in Russian without it.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

extern "C" {
#include <libavutil/error.h>
}

#include "app/CodecDialog.h"
#include "app/Language.h"
#include "app/ReasonWords.h"
#include "app/TForm1.h"
#include "app/WindowReport.h"
#include "app/WindowReportWords.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

// True when any character lies in the Cyrillic block U+0400–U+04FF, which marks text left
// untranslated.
bool HasCyrillic(const QString& text)
{
    // Static, so the pattern is built once for all calls.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// Evaluates the text once and fails on Cyrillic or on an empty result, so a lookup that yields
// nothing also counts as untranslated. #text puts the expression itself into the failure message,
// and do/while(false) makes the macro one statement.
#define EXPECT_ENGLISH(text)                                                      \
    do {                                                                          \
        const QString shown = (text);                                             \
        EXPECT_FALSE(HasCyrillic(shown)) << #text << ": " << shown.toStdString(); \
        EXPECT_FALSE(shown.isEmpty()) << #text;                                   \
    } while (false)

/// The English translation installed for one test, as InstallLanguage
/// installs it, and removed after.
class English : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The .qm file is read from the program's Qt resources, so the test needs no file on disk.
        ASSERT_TRUE(translator_.load(QStringLiteral(":/i18n/tessavo_en.qm"))) << "the translation is not built in";
        // From here on, tr() lookups across the whole process resolve to English.
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator_));
    }
    // The translator is process-wide, so it is removed here; otherwise tests without this fixture,
    // such as the Russian reason test, would see English.
    void TearDown() override { QCoreApplication::removeTranslator(&translator_); }

private:
    // A member, so it outlives its installation and is removed in TearDown before it is destroyed.
    QTranslator translator_;
};

// Runs fail and returns what it threw as an exception_ptr, or nullptr if it threw nothing.
std::exception_ptr Thrown(const std::function<void()>& fail)
{
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

/// A failure of every kind, each with a file, a frame and sizes.
std::vector<std::exception_ptr> FailuresOfEveryKind()
{
    std::vector<std::exception_ptr> failures;
    // Steps through ErrorKind by integer value from OpenInput to TemporaryFile, filling every fact
    // so that whatever each kind's message uses is present.
    for (int kind = int(ErrorKind::OpenInput); kind <= int(ErrorKind::TemporaryFile); ++kind) {
        ErrorFacts facts;
        facts.kind = ErrorKind(kind);
        facts.file = "/in/a.avi";
        facts.frame = 3;
        facts.width = 640;
        facts.height = 480;
        facts.limit = 65535;
        facts.bytes = 1;
        facts.other = "/in/b.avi";
        facts.expectedWidth = 320;
        facts.expectedHeight = 240;
        // Even kinds get the system code ENOENT and odd kinds get an FFmpeg code, so both ways of
        // wording a reason are reached.
        facts.error = kind % 2 == 0 ? ENOENT : AVERROR_INVALIDDATA;
        failures.push_back(std::make_exception_ptr(RunError(facts)));
    }
    // Failures from the field readers: text that is no number, a decimal far out of range, and "0"
    // best frames.
    failures.push_back(Thrown([] { ReadIntegerField(Field::CropWidth, "abc"); }));
    failures.push_back(Thrown([] { ReadDecimalField(Field::SearchFactor, "1e99"); }));
    failures.push_back(Thrown([] { ReadBestFrames("0"); }));
    // A thrown int, so the message for a failure of no known type is checked as well.
    failures.push_back(std::make_exception_ptr(42));
    return failures;
}

TEST(Language, EnglishOnlyForAnEnglishLocale)
{
    const struct {
        const char* name;
        Language language;
    } cases[] = {{"en_GB.UTF-8", Language::English}, {"en", Language::English},
                 {"en_US", Language::English},       {"ru_RU.UTF-8", Language::Russian},
                 {"de_DE.UTF-8", Language::Russian}, {"C", Language::Russian},
                 {"C.UTF-8", Language::Russian},     {"", Language::Russian},
                 {nullptr, Language::Russian}};
    // Only names starting with "en" give English; "C", empty and unset all fall back to Russian.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageOfLocaleName(c.name), c.language) << (c.name ? c.name : "unset");

    // The first of LC_ALL, LC_MESSAGES and LANG that is set decides.
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The three variables are saved so the end of the test can restore the caller's environment.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names)
        saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        Language language;
    } settings[] = {{nullptr, nullptr, nullptr, Language::Russian},
                    {nullptr, nullptr, "en_US.UTF-8", Language::English},
                    {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", Language::Russian},
                    {"en_GB.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8", Language::English},
                    {"", "", "en_US.UTF-8", Language::English},
                    {"C", nullptr, "en_US.UTF-8", Language::Russian}};
    // Row 3 shows LC_MESSAGES beating LANG. Row 5 shows empty values counting as unset, so LANG
    // decides. Row 6 shows a set "C" deciding Russian even though LANG names English.
    for (const auto& s : settings) {
        const char* const values[] = {s.all, s.messages, s.lang};
        for (int i = 0; i < 3; ++i)
            values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        EXPECT_EQ(LanguageOfEnvironment(), s.language)
            << (s.all ? s.all : "-") << " " << (s.messages ? s.messages : "-") << " " << (s.lang ? s.lang : "-");
    }
    // Each variable is put back as it was, or removed if it had been unset.
    for (int i = 0; i < 3; ++i)
        saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
}

TEST_F(English, TheWindowsControlsSpeakEnglish)
{
    // The window is built after SetUp installed the translator.
    TForm1 form(nullptr);
    // The & marks the mnemonic letter, so it is part of the expected text.
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("&Start"));
    EXPECT_ENGLISH(form.windowTitle());
    int texts = 0;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        const std::string name = widget->objectName().toStdString();
        EXPECT_FALSE(HasCyrillic(widget->toolTip())) << name;
        EXPECT_FALSE(HasCyrillic(widget->windowTitle())) << name;
        // Each caption in English, whole in the place the window gives it.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_FALSE(HasCyrillic(label->text())) << name << ": " << label->text().toStdString();
            // The caption must fit the width the window gives the label, since English text may
            // run longer than the Russian.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name << " cut off";
            ++texts;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_FALSE(HasCyrillic(button->text())) << name << ": " << button->text().toStdString();
            if (qobject_cast<QCheckBox*>(button)) {
                // A check box's size hint includes its indicator, so this compares the whole
                // control with the room it has.
                EXPECT_LE(button->sizeHint().width(), button->width()) << name << " cut off";
            }
            ++texts;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_FALSE(HasCyrillic(edit->text() + edit->placeholderText())) << name;
        }
    }
    // Guards against a walk that found no captions and so passed without checking anything.
    EXPECT_GT(texts, 20) << "the walk found the window's captions";
    ASSERT_NE(form.OpenDialog1, nullptr);
    EXPECT_ENGLISH(form.OpenDialog1->windowTitle());
    // The filters are joined so one check covers all of them.
    EXPECT_ENGLISH(form.OpenDialog1->nameFilters().join(QStringLiteral(";")));
}

TEST_F(English, EveryMessageSpeaksEnglish)
{
    // Each failure is checked on its own and inside a failed run's result message.
    for (const std::exception_ptr& failure : FailuresOfEveryKind()) {
        EXPECT_ENGLISH(FailureMessage(failure));
        RunOutcome failed;
        failed.result = RunResult::Failed;
        failed.failure = failure;
        EXPECT_ENGLISH(ResultMessage(failed, true));
    }
    // Every WriterStep from Cancelled to CutBack, paired with no error, three common system codes
    // and the unknown 9999.
    for (int step = int(WriterStep::Cancelled); step <= int(WriterStep::CutBack); ++step)
        for (const int error : {0, EACCES, ENOENT, ENOSPC, 9999}) {
            RunOutcome written;
            written.result = RunResult::Error;
            written.writerFailure = FailureAt(WriterStep(step), "/out/x.avi", 3, "call", error);
            written.filesWritten = {"/out/y.avi"};
            EXPECT_ENGLISH(ResultMessage(written, false, {std::vector<uint64_t>{2048}, false, "/out/y.ser"}));
        }

    // Everything a finished run can say at once.
    RunOutcome full;
    full.result = RunResult::OutputWritten;
    full.filesWritten = {"/out/xr.avi", "/out/xg.avi", "/out/xb.avi"};
    full.framesInFiles = {5, 5, 5};
    full.frameCount = 40;
    full.framesProcessed = 20;
    full.sourceExhausted = true;
    full.frames = {{}, {}, {}};
    full.frames[0].verdict = FrameVerdict::DroppedOutOfBounds;
    full.frames[1].verdict = FrameVerdict::DroppedOnFall;
    full.frames[2].verdict = FrameVerdict::LeftOutByQuality;
    // Twelve faults for each of four states; the frame is i plus 100 times the state's value, so
    // no two faults share a frame.
    for (const FrameState state :
         {FrameState::Damaged, FrameState::OtherSize, FrameState::Concealed, FrameState::Skipped})
        for (uint32_t i = 0; i < 12; ++i) {
            FrameFault fault{state, {}};
            fault.facts.frame = i + 100 * uint32_t(state);
            full.frameFaults.push_back(fault);
        }
    full.otherFilesLeftOut = 2;
    // The quality measurement fails with a temporary-file error and ENOSPC, which adds that reason
    // to the message.
    full.qualityLost = RunError::Input(ErrorKind::TemporaryFile, "/out", std::nullopt, "odd", ENOSPC).facts();
    full.quality = QualitySummary{};
    full.quality->measured = 21;
    full.quality->keptByQuality = 1;
    full.quality->cutOff = 0.5;
    full.measuredDepth = MeasuredDepth{16, 10, 12};
    // Three file sizes of very different magnitude.
    const QString message = ResultMessage(full, true, {std::vector<uint64_t>{100, 5000, 5000000}, true, {}});
    EXPECT_ENGLISH(message);
    // Besides having no Cyrillic, this exact sentence must appear: keptByQuality 1 out of measured
    // 21.
    EXPECT_TRUE(message.contains(QStringLiteral("Kept by quality: 1 of 21 frames."))) << message.toStdString();

    RunOutcome nothing;
    nothing.result = RunResult::NothingWritten;
    nothing.frameCount = 10;
    nothing.framesProcessed = 1;
    EXPECT_ENGLISH(ResultMessage(nothing, true));
    EXPECT_ENGLISH(BatchMessage({{"/in/a.avi", QString()}, {"/in/b.avi", QStringLiteral("AVI created")}}));
    // The text fits 10 of 130 frames done in 2.0 seconds: 10 / 2.0 = 5.0 frames/s, and the 120
    // frames left at that rate take 24 s, shown as 0:24.
    EXPECT_EQ(SpeedText(10, 130, 2.0), QStringLiteral("5.0 frames/s, remaining 0:24"));
    // One takes the singular, while -21 takes the plural, its sign kept.
    EXPECT_EQ(DropSummary(1), QStringLiteral("Drop: 1 frame"));
    EXPECT_EQ(DropSummary(-21), QStringLiteral("Drop: -21 frames"));
    EXPECT_ENGLISH(NotStartedMessage(QStringLiteral("x")));
    EXPECT_ENGLISH(ReplaceQuestion({"/out/a.avi"}));
    EXPECT_ENGLISH(ReplaceQuestion({"/out/a.avi", "/out/b.avi"}));
    EXPECT_ENGLISH(ImageFolderDialogTitle());
    for (const auto plane : {std::optional<Plane>(), std::optional(Plane::Red), std::optional(Plane::Green),
                             std::optional(Plane::Blue)})
        EXPECT_ENGLISH(CodecPurpose("/out/x.avi", plane));
    // The crop is larger than the frame in both directions: 800 × 600 against 640 × 480.
    RunPlan plan;
    plan.cropWidth = 800;
    plan.cropHeight = 600;
    plan.frameWidth = 640;
    plan.frameHeight = 480;
    EXPECT_ENGLISH(CropLargerThanFrameQuestion(plan));

    // One refusal of each sort: a width that is no number, a negative factor, a blank stem, a
    // missing folder, a folder path that runs through a file, and both sizes zero.
    const std::vector<std::vector<std::pair<Field, std::string>>> refused = {
        {{Field::CropWidth, "x"}},
        {{Field::SearchFactor, "-1"}},
        {{Field::OutputStem, " "}},
        {{Field::OutputStem, "/nonexistent-folder/x"}},
        {{Field::OutputStem, "/proc/version/x"}},
        {{Field::CropWidth, "0"}, {Field::CropHeight, "0"}},
    };
    for (const auto& texts : refused)
        EXPECT_ENGLISH(RefusalAtStart(texts));
}

TEST_F(English, TheCodecChooserAndTheReportSpeakEnglish)
{
    std::vector<CodecInfo> codecs;
    // The descriptions are left empty, so every row's text must come from the dialog itself. The
    // lossless flag is false for names beginning with 'm' and for libx264.
    for (const char* name : {"raw", "ser", "tiff", "fits", "png", "ffv1", "ffvhuff", "magicyuv", "utvideo",
                             "huffyuv", "libx264rgb", "mjpeg", "mpeg4", "libx264"})
        codecs.push_back({name, "", name[0] != 'm' && std::string(name) != "libx264"});
    // An unknown codec keeps the backend's description, which shows with its "(lossy)" suffix
    // removed.
    codecs.push_back({"newcodec", "New codec (lossy)", false});
    CodecDialog dialog(codecs, CodecPurpose("/out/x.avi", Plane::Red));
    EXPECT_ENGLISH(dialog.windowTitle());
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), int(codecs.size()));
    for (int column = 0; column < 3; ++column)
        EXPECT_ENGLISH(list->headerItem()->text(column));
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_ENGLISH(list->topLevelItem(row)->text(column));
    EXPECT_EQ(list->topLevelItem(list->topLevelItemCount() - 1)->text(2), QStringLiteral("New codec"));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_ENGLISH(label->text());

    // Every word the report takes from the window is checked, down to the decimal point, which
    // must be "." in English.
    const report::ReportWords w = ReportWordsOfWindow();
    for (const std::string* word : {&w.title,
                                    &w.input,
                                    &w.frameSize,
                                    &w.pixels,
                                    &w.colour,
                                    &w.mono,
                                    &w.mosaic,
                                    &w.bits,
                                    &w.frames,
                                    &w.kept,
                                    &w.droppedOnFall,
                                    &w.droppedOutOfBounds,
                                    &w.leftOutByQuality,
                                    &w.damaged,
                                    &w.runTime,
                                    &w.seconds,
                                    &w.settings,
                                    &w.defaults,
                                    &w.written,
                                    &w.framesInFile,
                                    &w.frameAxis,
                                    &w.timeAxis,
                                    &w.pixelsUnit,
                                    &w.trackTitle,
                                    &w.offsetAxis,
                                    &w.x,
                                    &w.y,
                                    &w.wholeFrameSearch,
                                    &w.sumTitle,
                                    &w.sumAxis,
                                    &w.dropThreshold,
                                    &w.marked,
                                    &w.qualityTitle,
                                    &w.qualityAxis,
                                    &w.cutOff,
                                    &w.histogramTitle,
                                    &w.countAxis,
                                    &w.cropsTitle,
                                    &w.best,
                                    &w.median,
                                    &w.worst,
                                    &w.first,
                                    &w.middle,
                                    &w.last,
                                    &w.frame,
                                    &w.noCrops,
                                    &w.decimalPoint})
        EXPECT_ENGLISH(QString::fromStdString(*word));
    EXPECT_EQ(w.decimalPoint, ".");
}

// The system's and FFmpeg's reasons: our words by their codes, Russian by
// default and English with the translation, never the library's English in
// the Russian window.
TEST(ReasonWords, SystemAndFfmpegCodesInRussianByDefault)
{
    // System codes, an unknown errno shown with its number, FFmpeg codes, and an unknown FFmpeg
    // tag. startsWith leaves the ending free, where the tag's text follows the prefix.
    const struct {
        int code;
        const char* russian;
    } cases[] = {
        {ENOENT, "нет такого файла или папки"},
        {ENOSPC, "на диске нет места"},
        {EACCES, "доступ запрещён"},
        {EMFILE, "открыто слишком много файлов"},
        {9999, "системная ошибка 9999"},
        {AVERROR(ENOMEM), "не хватает памяти"},
        {AVERROR_INVALIDDATA, "недопустимые данные во входном файле"},
        {AVERROR_EOF, "конец файла"},
        {AVERROR_DECODER_NOT_FOUND, "декодер не найден"},
        {AVERROR_DEMUXER_NOT_FOUND, "формат файла не распознан"},
        {FFERRTAG('X', 'Y', 'Z', 'W'), "ошибка FFmpeg "},
    };
    for (const auto& c : cases) {
        ErrorFacts facts;
        facts.kind = ErrorKind::OpenInput;
        facts.file = "/in/a.avi";
        // English text is set as the reason, yet the code decides the words.
        facts.reason = "the library's English";
        facts.error = c.code;
        const QString words = ReasonWords(facts);
        EXPECT_TRUE(words.startsWith(QString::fromUtf8(c.russian))) << c.code << ": " << words.toStdString();
        // The whole message is the Russian failure text, the file in «», and then the same reason
        // words.
        EXPECT_EQ(FailureMessage(std::make_exception_ptr(RunError(facts))),
                  QStringLiteral("не удалось открыть «/in/a.avi»: ") + words);
    }
    // Without a code: the library's exact words for a known code are ours,
    // the reader's own words stand.
    ErrorFacts plain;
    plain.reason = "it holds no video stream";
    EXPECT_EQ(ReasonWords(plain), QStringLiteral("it holds no video stream"));
    // av_strerror fills the buffer with FFmpeg's own wording for the code.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ASSERT_EQ(av_strerror(AVERROR_INVALIDDATA, text, sizeof text), 0);
    plain.reason = text;
    // With no code, a reason that exactly matches the library's wording is replaced with ours.
    EXPECT_EQ(ReasonWords(plain), QStringLiteral("недопустимые данные во входном файле"));
    EXPECT_EQ(LibraryReasonWords(std::strerror(ENOSPC)), QStringLiteral("на диске нет места"));
    // Only a whole match is replaced: the library text after a prefix stands unchanged.
    EXPECT_EQ(LibraryReasonWords("reading its index: " + std::string(text)),
              QString::fromStdString("reading its index: " + std::string(text)));
    RunOutcome writer;
    writer.result = RunResult::Error;
    // The writer failure carries the library text instead of a code, and the result still shows
    // the Russian words.
    writer.writerFailure = FailureAt(WriterStep::Frame, "/out/x.avi", 3, "avcodec_send_frame", text);
    EXPECT_EQ(ResultMessage(writer),
              QStringLiteral(
                  "Error\n«/out/x.avi»: не удалось записать файл: недопустимые данные во входном файле"));
}

TEST_F(English, SystemAndFfmpegCodesInEnglish)
{
    EXPECT_EQ(SystemErrorWords(ENOSPC), QStringLiteral("no space left on the disk"));
    EXPECT_EQ(LibraryErrorWords(AVERROR(ENOENT)), QStringLiteral("no such file or folder"));
    EXPECT_EQ(LibraryErrorWords(AVERROR_INVALIDDATA), QStringLiteral("invalid data found when processing input"));
    // EHWPOISON is a Linux errno with no words of our own, and even its fallback must be English.
    EXPECT_ENGLISH(SystemErrorWords(EHWPOISON));
    EXPECT_ENGLISH(LibraryErrorWords(FFERRTAG('X', 'Y', 'Z', 'W')));
}

}  // namespace
}  // namespace tessavo
