// The window's words for a run's end: its own result words kept, every reason
// in Russian, a field named by its caption and never by a command-line option.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/WindowReport.h"
#include "TempDir.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

// Runs `fail` and returns whatever it threw as an exception_ptr, or null if it returned normally.
// This lets an outcome carry the very exception that field parsing or frame reading raises, so
// ResultMessage is tested on real errors rather than hand-made ones.
std::exception_ptr Thrown(const std::function<void()>& fail)
{
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Each case pairs an outcome with its whole expected text. Besides the exact match, the loop
// checks that no case leaks a command-line option or a media library call into the window.
TEST(WindowReport, ResultsAndFailuresReadInRussian)
{
    RunOutcome created;
    // With only the result set, the message is the bare English result words, with no Russian line
    // after them.
    created.result = RunResult::OutputWritten;

    RunOutcome writer;
    writer.result = RunResult::Error;
    // The Create step picks the verb "создать", and errno EACCES picks the reason "нет прав на
    // запись". The call name "avio_open" must never reach the text.
    writer.writerFailure = FailureAt(WriterStep::Create, "/out/x.avi", 0, "avio_open", EACCES);

    RunOutcome field;
    field.result = RunResult::Failed;
    // ReadIntegerField rejects "abc" by throwing, and the message names the field by its caption
    // "Ширина кропа".
    field.failure = Thrown([] { ReadIntegerField(Field::CropWidth, "abc"); });

    RunOutcome frame;
    frame.result = RunResult::Failed;
    // The frame index 20 and the library's own reason "Invalid data" both appear in the text.
    frame.failure = Thrown([] { throw RunError::Input(ErrorKind::DecodeFrame, "/in/c.avi", 20, "Invalid data"); });

    RunOutcome cut;
    cut.result = RunResult::OutputWritten;
    // A source that ran out early, with 40 frames declared and 20 read, keeps "AVI created" and
    // adds one line giving both counts.
    cut.sourceExhausted = true;
    cut.frameCount = 40;
    cut.framesProcessed = 20;

    RunOutcome noSpace;
    noSpace.result = RunResult::Error;
    // The Frame step turns the verb into "записать", and ENOSPC becomes "на диске нет места". Step
    // and errno are translated independently.
    noSpace.writerFailure = FailureAt(WriterStep::Frame, "/out/x.avi", 7, "av_write_frame", ENOSPC);

    RunOutcome notCreated;
    notCreated.result = RunResult::Error;
    // A reason given as text rather than as an errno is passed through unchanged after the Create
    // verb.
    notCreated.writerFailure = FailureAt(WriterStep::Create, "/ro/x.avi", 0, "avio_open", "Odd reason");

    RunOutcome cancelled;
    cancelled.result = RunResult::Error;
    // A Cancelled step with only a path reads as the user's cancel: no "Error" line, and no reason
    // after the file name.
    cancelled.writerFailure = FailureAt(WriterStep::Cancelled, "/out/x.avi");

    // The red plane cancelled after green and blue were written gives "AVI created". The written
    // files follow, then the cancel line ending "этот файл не записан".
    RunOutcome redCancelled = cancelled;
    redCancelled.writerFailure = FailureAt(WriterStep::Cancelled, "/out/xr.avi");
    redCancelled.filesWritten = {"/out/xg.avi", "/out/xb.avi"};

    RunOutcome planes;
    planes.result = RunResult::OutputWritten;
    // Every written file is listed on its own line, in the order given.
    planes.filesWritten = {"/out/xr.avi", "/out/xg.avi", "/out/xb.avi"};

    RunOutcome chosen = created;
    // Only measured (61) and keptByQuality (16) reach the text, as "16 из 61 кадра". cutOff 0.9 is
    // not shown.
    chosen.quality = QualitySummary{};
    chosen.quality->measured = 61;
    chosen.quality->keptByQuality = 16;
    chosen.quality->cutOff = 0.9;

    RunOutcome qualityLost = created;
    // qualityLost holds the facts of a TemporaryFile error. The message keeps the result and adds
    // why quality was not measured, naming the folder.
    qualityLost.qualityLost =
        RunError::Input(ErrorKind::TemporaryFile, "/out", std::nullopt, "Odd reason").facts();

    // Frames behind thick cloud, written with the last centre; the one
    // dropped on its fall is not among them.
    RunOutcome held = created;
    // Frames 3 and 4 were kept with a held centre, and frame 5 was dropped on its fall. Only 3 and
    // 4 are listed, and their count (2) is shown before them.
    for (const auto& [index, verdict] : {std::pair{3u, FrameVerdict::Kept}, std::pair{4u, FrameVerdict::Kept},
                                         std::pair{5u, FrameVerdict::DroppedOnFall}}) {
        FrameRecord record;
        record.frameIndex = index;
        record.centerHeld = true;
        record.verdict = verdict;
        held.frames.push_back(record);
    }

    const struct {
        const char* name;
        // Bound by reference to the outcomes above, which live until the end of the test.
        const RunOutcome& outcome;
        QString expected;
    } cases[] = {
        {"created", created, QStringLiteral("AVI created")},
        {"writer failed", writer,
         QStringLiteral("Error\n«/out/x.avi»: не удалось создать файл: нет прав на запись")},
        {"field", field, QStringLiteral("Обработка остановлена: Ширина кропа: «abc» — не целое число")},
        {"frame", frame,
         QStringLiteral("Обработка остановлена: не удалось декодировать кадр 20 файла «/in/c.avi»: Invalid data")},
        {"cut short", cut, QStringLiteral("AVI created\nВ источнике заявлено кадров: 40, прочитано: 20.")},
        {"disk full", noSpace,
         QStringLiteral("Error\n«/out/x.avi»: не удалось записать файл: на диске нет места")},
        {"not created", notCreated, QStringLiteral("Error\n«/ro/x.avi»: не удалось создать файл: Odd reason")},
        {"codec cancelled", cancelled, QStringLiteral("Запись отменена: сжатие для «/out/x.avi» не выбрано")},
        {"red cancelled", redCancelled,
         QStringLiteral("AVI created\n«/out/xg.avi»\n«/out/xb.avi»\nЗапись отменена: сжатие для «/out/xr.avi» не "
                        "выбрано, этот файл не записан")},
        {"per channel", planes, QStringLiteral("AVI created\n«/out/xr.avi»\n«/out/xg.avi»\n«/out/xb.avi»")},
        {"centres held", held,
         QStringLiteral("AVI created\nКадры без объекта (ни один пиксель не достиг порога) записаны с центром "
                        "последнего хорошего кадра (2): 3, 4. Их отбрасывает флажок у поля «К.падения ярк. для "
                        "дропа».")},
        {"chosen by quality", chosen, QStringLiteral("AVI created\nПо качеству оставлено 16 из 61 кадра.")},
        {"quality lost", qualityLost,
         QStringLiteral("AVI created\nКачество кадров не измерено: не удалось записать или прочитать временный "
                        "файл в папке «/out»: Odd reason")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = ResultMessage(c.outcome);
        EXPECT_EQ(text, c.expected) << text.toStdString();
        // Any "--" in the text would be a command-line option shown to the user.
        EXPECT_FALSE(text.contains(QStringLiteral("--"))) << "a command-line option in the window";
        EXPECT_FALSE(text.contains(QStringLiteral("avio_")) || text.contains(QStringLiteral("av_write")))
            << "a library call in the window";
    }
}

// With the window's notes: SER named as SER, each file with its size, the
// frames by cause and the threshold, the planes said to be one picture, and
// a SER file kept by the user's answer named as such.
TEST(WindowReport, TheEndMessageSaysWhereWhatAndHowMany)
{
    RunOutcome ser;
    ser.result = RunResult::OutputWritten;
    ser.filesWritten = {"/out/xr.ser", "/out/xg.ser", "/out/xb.ser"};
    // framesInFiles {5, 5, 5} gives "записано: 5", while droppedCount 4 gives "отброшено: 4".
    ser.framesInFiles = {5, 5, 5};
    ser.framesProcessed = 9;
    ser.droppedCount = 4;
    ser.threshold = 77;
    // One kept frame, one out of bounds, two dropped on fall and one left out by quality. These
    // give the breakdown 1, 2 and 1, in the fixed order bounds, fall, quality.
    for (const FrameVerdict verdict :
         {FrameVerdict::Kept, FrameVerdict::DroppedOutOfBounds, FrameVerdict::DroppedOnFall,
          FrameVerdict::DroppedOnFall, FrameVerdict::LeftOutByQuality}) {
        FrameRecord record;
        record.verdict = verdict;
        ser.frames.push_back(record);
    }
    ResultNotes notes;
    // 900 stays in bytes. 2048 / 1024 is "2,0 КБ". 3·1024·1024/2 = 1572864 is "1,5 МБ": one
    // decimal, written with a comma.
    notes.fileSizes = std::vector<uint64_t>{900, 2048, 3 * 1024 * 1024 / 2};
    // Setting identicalPlanes adds the line saying the channel files are the same picture.
    notes.identicalPlanes = true;
    EXPECT_EQ(ResultMessage(ser, false, notes),
              QStringLiteral(
                  "SER created\n«/out/xr.ser» — 900 байт\n«/out/xg.ser» — 2,0 КБ\n«/out/xb.ser» — 1,5 МБ\n"
                  "В кадрах один отсчёт на пиксель (монохромные или мозаика): файлы каналов одинаковы.\n"
                  "Кадров прочитано: 9, записано: 5, отброшено: 4 (за границей кадра — 1, падение "
                  "яркости — 2, по качеству — 1).\nПорог: 77."));
    // With the default arguments, the same outcome gives only the result and the file names: no
    // sizes, counts or threshold.
    EXPECT_EQ(ResultMessage(ser), QStringLiteral("SER created\n«/out/xr.ser»\n«/out/xg.ser»\n«/out/xb.ser»"));

    RunOutcome declined;
    declined.result = RunResult::Error;
    declined.writerFailure = FailureAt(WriterStep::Cancelled, "/out/x.avi");
    ResultNotes kept;
    kept.keptExisting = "/out/x.ser";
    // keptExisting turns the cancel into "файл … не заменён", naming the kept SER file instead of
    // the unchosen codec.
    EXPECT_EQ(ResultMessage(declined, false, kept),
              QStringLiteral("Запись отменена: файл «/out/x.ser» не заменён"));

    // Each input is named by its file name alone, without its folder, and inputs are separated by
    // a blank line.
    EXPECT_EQ(BatchMessage({{"/in/a.ser", QStringLiteral("SER created")}, {"/in/b.avi", QStringLiteral("Error")}}),
              QStringLiteral("«a.ser»: SER created\n\n«b.avi»: Error"));
    // Read as 30 frames done of 930 in 2.0 s: 30 / 2.0 = 15,0 frames per second, and 900 left / 15
    // = 60 s, shown as "1:00".
    EXPECT_EQ(SpeedText(30, 930, 2.0), QStringLiteral("15,0 кадр/с, осталось 1:00"));
    // With no frames done there is no rate to divide by, so the text is empty.
    EXPECT_EQ(SpeedText(0, 930, 0.0), QString());
}

// The frames the output lacks or holds repaired: each kind in its own line,
// in a fixed order, counted, with the first twenty indexes.
TEST(WindowReport, FaultyFramesAreListedByKind)
{
    RunOutcome outcome;
    outcome.result = RunResult::OutputWritten;
    // Builds a fault holding only its state and frame index, and appends it to the outcome.
    const auto add = [&](FrameState state, uint32_t frame) {
        FrameFault fault;
        fault.state = state;
        fault.facts.frame = frame;
        outcome.frameFaults.push_back(fault);
    };
    add(FrameState::Skipped, 3);
    // 25 damaged frames, 10 through 34. Only the first twenty are listed, and the other five are
    // counted as "и ещё 5".
    for (uint32_t frame = 10; frame < 35; ++frame)
        add(FrameState::Damaged, frame);
    add(FrameState::OtherSize, 40);
    QString damaged;
    // The expected list of the first twenty, 10 to 29, joined by ", ".
    for (uint32_t frame = 10; frame < 30; ++frame)
        damaged += (damaged.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(frame);
    // The lines come out damaged, then other size, then skipped. This differs from the order the
    // faults were added.
    EXPECT_EQ(ResultMessage(outcome), QStringLiteral("AVI created\nПовреждённые кадры пропущены (25): ") +
                                          damaged +
                                          QStringLiteral(" и ещё 5.\nПропущены кадры другого размера (1): 40."
                                                         "\nПустые метки кадров, потерянных при съёмке (1): 3."));
}

// Stop or closing the window: the end message says the file is partial; a
// run that ended by itself says nothing of the kind.
TEST(WindowReport, AStoppedRunSaysHowFarItGot)
{
    RunOutcome outcome;
    outcome.result = RunResult::OutputWritten;
    outcome.frameCount = 21;
    outcome.framesProcessed = 3;
    // 21 takes "кадра" and 25 takes "кадров": the noun follows the count's Russian plural form.
    EXPECT_EQ(ResultMessage(outcome, true), QStringLiteral("AVI created\nостановлено после 3 из 21 кадра"));
    outcome.frameCount = 25;
    EXPECT_EQ(ResultMessage(outcome, true), QStringLiteral("AVI created\nостановлено после 3 из 25 кадров"));
    // Without the stopped flag, the same partial counts add nothing.
    EXPECT_EQ(ResultMessage(outcome, false), QStringLiteral("AVI created"));
    outcome.framesProcessed = 25;  // Stop pressed during the last frame: nothing is missing
    EXPECT_EQ(ResultMessage(outcome, true), QStringLiteral("AVI created"));
}

TEST(WindowReport, AMeasuredSampleDepthIsSaid)
{
    RunOutcome outcome;
    outcome.result = RunResult::OutputWritten;
    // The fields are read in the order the text gives them: header 16 bits, 12 bits used, 8 frames
    // sampled.
    outcome.measuredDepth = MeasuredDepth{16, 12, 8};
    EXPECT_EQ(ResultMessage(outcome),
              QStringLiteral("AVI created\nГлубина отсчётов: в заголовке 16 бит, в первых "
                             "кадрах (8) занято 12 бит; 8-битный вывод масштабирован по 12 битам."));
}

TEST(WindowReport, AHeaderThatCountsTooFewFramesIsSaid)
{
    RunOutcome outcome;
    outcome.result = RunResult::OutputWritten;
    // A header count of 3 against 5 frames actually found. The message adds that all five were
    // read.
    outcome.headerUndercount = HeaderUndercount{3, 5};
    EXPECT_EQ(ResultMessage(outcome),
              QStringLiteral("AVI created\nВ заголовке указано кадров: 3, в файле их 5; прочитаны все."));
}

TEST(WindowReport, CountsTakeTheirRussianForm)
{
    const struct {
        int32_t count;
        const char* summary;
    } cases[] = {{0, "Дроп: 0 кадров"},     {1, "Дроп: 1 кадр"},     {2, "Дроп: 2 кадра"},
                 {5, "Дроп: 5 кадров"},     {11, "Дроп: 11 кадров"}, {12, "Дроп: 12 кадров"},
                 {14, "Дроп: 14 кадров"},   {21, "Дроп: 21 кадр"},   {22, "Дроп: 22 кадра"},
                 {25, "Дроп: 25 кадров"},   {101, "Дроп: 101 кадр"}, {111, "Дроп: 111 кадров"},
                 {1004, "Дроп: 1004 кадра"}};
    for (const auto& c : cases)
        EXPECT_EQ(DropSummary(c.count), QString::fromUtf8(c.summary)) << c.count;
}

// What the fields alone tell is refused at Start, before any dialog: a
// field that is not a number, a frame rate below 1, an output folder that
// is missing or not writable; each named by its caption.
TEST(WindowReport, StartIsRefusedForFieldsThatCannotMakeARun)
{
    // A scratch tree holding a plain file, to stand where a folder is expected, and a folder
    // without write permission for its owner.
    const test::TempDir scratch;
    const std::string dir = scratch.path().string();
    const std::string aFile = dir + "/a-file";
    std::ofstream(aFile) << "x";
    const std::string readOnly = dir + "/read-only";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    using Texts = std::vector<std::pair<Field, std::string>>;
    // Builds the five fields a run needs. The search factor defaults to "1,5", with a decimal
    // comma, and one crop text fills both width and height.
    const auto fields = [&](const std::string& fps, const std::string& stem, const std::string& search = "1,5",
                            const std::string& crop = "40") {
        return Texts{{Field::CropWidth, crop},
                     {Field::CropHeight, crop},
                     {Field::SearchFactor, search},
                     {Field::FramesPerSecond, fps},
                     {Field::OutputStem, stem}};
    };
    const struct {
        const char* name;
        Texts texts;
        QString expected;
    } cases[] = {
        {"fine", fields("30", dir + "/out"), QString()},
        {"folder as stem", fields("30", dir + "/"), QString()},
        {"zero rate", fields("0", dir + "/out"),
         QStringLiteral("Кадров в сек: «0» — нужно целое число не меньше 1")},
        {"negative rate", fields("-5", dir + "/out"),
         QStringLiteral("Кадров в сек: «-5» — нужно целое число не меньше 1")},
        {"no number", fields("тридцать", dir + "/out"),
         QStringLiteral("Кадров в сек: «тридцать» — не целое число")},
        {"bad factor", fields("30", dir + "/out", "x"), QStringLiteral("К.поиска: «x» — не десятичное число")},
        {"missing folder", fields("30", dir + "/none/out"),
         QStringLiteral("папка «") + QString::fromStdString(dir) +
             QStringLiteral("/none» из поля «Имя результирующего avi» не существует")},
        {"file as folder", fields("30", aFile + "/out"),
         QStringLiteral("«") + QString::fromStdString(aFile) +
             QStringLiteral("» из поля «Имя результирующего avi» — это файл, а не папка")},
        {"empty output name", fields("30", ""), QStringLiteral("Имя результирующего avi: «» — имя не задано")},
        {"negative search factor", fields("30", dir + "/out", "-1,5"),
         QStringLiteral("К.поиска: «-1,5» — нужно число не меньше 0")},
        {"zero crop", fields("30", dir + "/out", "1,5", "0"),
         QStringLiteral("размер кропа 0 × 0 пуст: ширина и высота должны быть не меньше 1")},
        {"negative crop", fields("30", dir + "/out", "1,5", "-4"),
         QStringLiteral("размер кропа -4 × -4 пуст: ширина и высота должны быть не меньше 1")},
        {"best frames beyond all", Texts{{Field::BestFrames, "150%"}},
         QStringLiteral("Лучшие, %: «150%» — нужен процент больше 0 и не больше 100")},
        {"crop too large", fields("30", dir + "/out", "1,5", "70000"),
         QStringLiteral("размер кропа 70000 × 70000 больше, чем допускает AVI: ширина и высота не больше 65535")},
    };
    // An empty string means Start is allowed. Otherwise the text names the field by caption, or
    // states the crop size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalAtStart(c.texts), c.expected);
    }
    if (geteuid() != 0) {  // the superuser may write anywhere
        EXPECT_EQ(RefusalAtStart(fields("30", readOnly + "/out")),
                  QStringLiteral("папка «") + QString::fromStdString(readOnly) +
                      QStringLiteral("» из поля «Имя результирующего avi» закрыта для записи"));
    }
    // Gives the owner full rights back before the scratch directory is removed.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace tessavo
