/*
 * Turns a run's outcomes and failures into the window's messages, built from Words::tr pieces.
 * FailureMessage rethrows a stored exception and picks the wording by its type. ResultMessage
 * composes the end-of-run report from RunOutcome and ResultNotes, adding lines for stops, faulty
 * frames, held centres, quality, depth and totals. BatchMessage joins several runs' reports, one
 * per input. RefusalAtStart reads the fields' texts with the run's own parsers before a run and
 * returns the first problem as text, or an empty string. The counting helpers pick the word form
 * after a number by the window's language.
 */
#include "app/WindowReport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include <unistd.h>

#include "app/ReasonWords.h"
#include "app/WindowFields.h"
#include "app/Words.h"
#include "run/FaultSummary.h"
#include "run/PrepareRun.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Quoted(const std::string& file) { return Words::tr("«%1»", "a name quoted").arg(Text(file)); }

/// "Caption: «text» — needed".
QString FieldWithText(const QString& caption, const std::string& text, const QString& needed)
{
    return Words::tr("%1: «%2» — %3", "a field's caption, its text and what it needed")
        .arg(caption, Text(text), needed);
}

/// A number with the window's decimal point.
QString Decimal(double value, int decimals)
{
    // The decimal point is itself a translated string: 2.5 with one decimal shows as "2,5" where
    // it translates to a comma.
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), Words::tr(",", "the decimal point"));
}

QString Size(const ErrorFacts& f)
{
    return QString::number(f.width) + QStringLiteral(" × ") + QString::number(f.height);
}

QString Expected(FieldProblem problem)
{
    switch (problem) {
    case FieldProblem::NotInteger: return Words::tr("не целое число");
    case FieldProblem::IntegerOutOfRange: return Words::tr("целое число вне 32-битного диапазона");
    case FieldProblem::NotDecimal: return Words::tr("не десятичное число");
    case FieldProblem::DecimalOutOfRange: return Words::tr("число вне диапазона 32-битного float");
    case FieldProblem::CannotMakeEven: return Words::tr("размер кропа, который нельзя сделать чётным");
    case FieldProblem::NotPositive: return Words::tr("нужно целое число не меньше 1");
    case FieldProblem::NotBestChoice: return Words::tr("нужен процент больше 0 и не больше 100");
    }
    return QString();
}

QString WithReason(QString line, const ErrorFacts& f)
{
    const QString reason = ReasonWords(f);
    // An empty reason leaves the line as it is, without a trailing colon.
    return reason.isEmpty() ? line : line + QStringLiteral(": ") + reason;
}

QString FrameOf(const ErrorFacts& f)
{
    // Frame 7 of file x gives "кадр 7" followed by " файла «x»". With no frame it gives "файл
    // «x»", and with neither it is empty.
    QString where = f.frame ? Words::tr("кадр ") + QString::number(*f.frame) : QString();
    if (!f.file.empty())
        where += (where.isEmpty() ? Words::tr("файл ") : Words::tr(" файла ")) + Quoted(f.file);
    return where;
}

QString FactsMessage(const ErrorFacts& f)
{
    switch (f.kind) {
    case ErrorKind::OpenInput: return WithReason(Words::tr("не удалось открыть ") + Quoted(f.file), f);
    case ErrorKind::ListFolder: return WithReason(Words::tr("не удалось прочитать папку ") + Quoted(f.file), f);
    case ErrorKind::ReadFrame: return WithReason(Words::tr("не удалось прочитать ") + FrameOf(f), f);
    case ErrorKind::DecodeFrame: return WithReason(Words::tr("не удалось декодировать ") + FrameOf(f), f);
    case ErrorKind::NoMemory:
        // The size is added only when either side is non-zero, so a failure without dimensions
        // keeps the bare wording.
        return WithReason(Words::tr("не хватает памяти") +
                              (f.width || f.height ? Words::tr(" для кадра ") + Size(f) : QString()),
                          f);
    case ErrorKind::FrameTooLarge: return Words::tr("кадр ") + Size(f) + Words::tr(" больше 4 ГиБ");
    case ErrorKind::StartThreads:
        return WithReason(Words::tr("не удалось запустить потоки декодирования ") + Quoted(f.file), f);
    case ErrorKind::Setting: return WithReason(Words::tr("недопустимое значение"), f);
    case ErrorKind::CropEmpty:
        return Words::tr("размер кропа ") + Size(f) + Words::tr(" пуст: ширина и высота должны быть не меньше 1");
    case ErrorKind::CropSideTooLarge:
        return Words::tr("размер кропа ") + Size(f) +
               Words::tr(" больше, чем допускает AVI: ширина и высота не больше ") + QString::number(f.limit);
    case ErrorKind::CropTooManyBytes:
        return Words::tr("кроп ") + Size(f) + Words::tr(" занимает ") + QString::number(f.bytes) +
               Words::tr(" байт — больше, чем вмещает кадр AVI (4 ГиБ)");
    case ErrorKind::OutputIsInput:
        return Words::tr("результат ") + Quoted(f.file) + Words::tr(" — это исходное видео ") + Quoted(f.other) +
               Words::tr(": выберите другое имя");
    case ErrorKind::NoPixels:
        return Words::tr("кадры ") + Quoted(f.file) + Words::tr(" размером ", "the frames of a file are") +
               Size(f) + Words::tr(": вырезать нечего");
    case ErrorKind::OtherFrameSize:
        return FrameOf(f) + Words::tr(" размером ", "a frame is") + Size(f) + Words::tr(", а кадры обработки — ") +
               QString::number(f.expectedWidth) + QStringLiteral(" × ") + QString::number(f.expectedHeight);
    case ErrorKind::TemporaryFile:
        return WithReason(Words::tr("не удалось записать или прочитать временный файл в папке ") + Quoted(f.file),
                          f);
    }
    // Reached only for a kind outside the enumerators; the reason words then stand alone.
    return ReasonWords(f);
}

}  // namespace

QString FailureMessage(const std::exception_ptr& failure)
{
    try {
        // Handlers are tried in order, so a type must stay above any base it derives from;
        // std::system_error in particular must stay above std::exception.
        std::rethrow_exception(failure);
    } catch (const FieldError& e) {
        return FieldWithText(CaptionOf(e.field()), e.text(), Expected(e.problem()));
    } catch (const RunError& e) {
        return FactsMessage(e.facts());
    } catch (const std::bad_alloc&) {
        // Out of memory is worded as the system's ENOMEM.
        return SystemErrorWords(ENOMEM);
    } catch (const std::system_error& e) {
        // The standard library's system errors carry the errno.
        const std::error_category& category = e.code().category();
        if (category == std::generic_category() || category == std::system_category())
            return SystemErrorWords(e.code().value());
        // Values of other categories are not errno values, so the exception's own text is used.
        return QString::fromLocal8Bit(e.what());
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return Words::tr("неизвестная ошибка");
    }
}

// Returns 0, 1 or 2 to index a word's three forms. 21 gives 0 and 23 gives 1. 25 gives 2, and so
// do 11 to 14 and 111 to 114, because the last two digits are checked before the last one.
int RussianCountForm(uint64_t count)
{
    const uint64_t lastTwo = count % 100;
    const uint64_t last = count % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return 2;
    if (last == 1)
        return 0;
    if (last >= 2 && last <= 4)
        return 1;
    return 2;
}

namespace {

/// Whether the window's language counts as Russian does (three forms of a
/// word after a number) or as English does (one item and the others).
bool RussianCounting() { return WindowLanguageCode() == QStringLiteral("ru"); }

int CountForm(uint64_t count)
{
    if (RussianCounting())
        return RussianCountForm(count);
    // Outside Russian only forms 0 and 2 are used: 1 gives 0, while 0, 2 and 5 give 2.
    return count == 1 ? 0 : 2;
}

QString FramesWord(uint64_t count)
{
    const QString forms[] = {Words::tr("кадр", "after 1, 21 …"), Words::tr("кадра", "after 2, 3, 4, 22 …"),
                             Words::tr("кадров", "after 0, 5 … 20, 25 …")};
    // CountForm only returns 0, 1 or 2, so the index stays within the three forms.
    return forms[CountForm(count)];
}

/// "из M кадров": after "из" the word is genitive, singular only for 1, 21 …
QString OfFrames(uint64_t count)
{
    // After "из" Russian splits differently from RussianCountForm: 1 and 21 take the singular,
    // while 11, 22 and 25 take the plural.
    const bool singular = RussianCounting() ? count % 10 == 1 && count % 100 != 11 : count == 1;
    return Words::tr("из ") + QString::number(count) +
           (singular ? Words::tr(" кадра", "of 1 frame") : Words::tr(" кадров", "of several frames"));
}

/// The system's error after a writer's failure: a writer opens a file in a
/// folder, so a refusal is one to write and a missing entry is the folder.
QString SystemWords(int error)
{
    if (error == EACCES)
        return Words::tr("нет прав на запись");
    if (error == ENOENT)
        return Words::tr("нет такой папки");
    // Errors other than a refusal or a missing entry get the general system wording.
    return SystemErrorWords(error);
}

/// A writer's failure: the file, what it was doing, and the system's words;
/// the library's call names left out.
QString WriterFailureText(const WriterFailure& failure)
{
    QString doing;
    switch (failure.step) {
    case WriterStep::Cancelled: doing = Words::tr("сжатие не выбрано"); break;
    case WriterStep::CodecUnavailable:
        doing = Words::tr("сжатие ") + Quoted(failure.detail) + Words::tr(" недоступно");
        break;
    case WriterStep::SampleDepth:
        doing = QString::number(failure.number) + Words::tr("-битные кадры не записываются в этот формат");
        break;
    case WriterStep::FrameSize: doing = Words::tr("кадр такого размера не помещается в AVI"); break;
    case WriterStep::Create: doing = Words::tr("не удалось создать файл"); break;
    case WriterStep::Header:
    case WriterStep::Frame: doing = Words::tr("не удалось записать файл"); break;
    case WriterStep::Complete:
    case WriterStep::CutBack: doing = Words::tr("не удалось завершить файл"); break;
    }
    // A system error takes precedence over the library's reason; with neither, only the step's
    // wording is shown.
    if (failure.error != 0)
        doing += QStringLiteral(": ") + SystemWords(failure.error);
    else if (!failure.reason.empty())
        doing += QStringLiteral(": ") + LibraryReasonWords(failure.reason);
    return Quoted(failure.path) + QStringLiteral(": ") + doing;
}

/// What the frames of a fault group are, as the result message lists them.
QString FaultWords(FrameState state)
{
    switch (state) {
    case FrameState::Damaged: return Words::tr("Повреждённые кадры пропущены");
    case FrameState::OtherSize: return Words::tr("Пропущены кадры другого размера");
    case FrameState::Concealed: return Words::tr("Повреждённые кадры исправлены декодером и оставлены");
    case FrameState::Skipped: return Words::tr("Пустые метки кадров, потерянных при съёмке");
    case FrameState::Whole:
    // Whole and End are not faults and get no wording.
    case FrameState::End: break;
    }
    return QString();
}

/// " (N): 3, 17, 20 и ещё M."
QString IndexList(const FrameIndexes& frames)
{
    QStringList indexes;
    for (const uint32_t index : frames.shown)
        indexes << QString::number(index);
    // The list is wrapped as " (count): indexes". The " и ещё N" tail is added only when more() is
    // positive.
    return QStringLiteral(" (") + QString::number(frames.count) + QStringLiteral("): ") +
           indexes.join(QStringLiteral(", ")) +
           (frames.more() > 0 ? Words::tr(" и ещё ") + QString::number(frames.more()) : QString()) +
           QStringLiteral(".");
}

QString FileList(const std::vector<std::string>& files)
{
    QString list;
    for (const std::string& file : files)
        list += QStringLiteral("\n") + Quoted(file);
    return list;
}

/// "AVI created", or "SER created" when every file written is a SER file.
QString CreatedWord(const std::vector<std::string>& files)
{
    // The emptiness check makes an empty list count as AVI, since all_of alone holds for no files.
    const bool ser = !files.empty() && std::all_of(files.begin(), files.end(), [](const std::string& file) {
        return QString::fromStdString(file).endsWith(QStringLiteral(".ser"), Qt::CaseInsensitive);
    });
    return ser ? Words::tr("SER created") : Words::tr("AVI created");
}

QString SizeWords(uint64_t bytes)
{
    // Below 1024 the exact byte count is shown; above that, KB or MB with one decimal. 1536 gives
    // 1.5 KB, and 3145728 gives 3.0 MB, each with the window's decimal point.
    if (bytes < 1024)
        return QString::number(bytes) + Words::tr(" байт");
    const bool mega = bytes >= 1024 * 1024;
    const double value = double(bytes) / (mega ? 1024.0 * 1024.0 : 1024.0);
    return Decimal(value, 1) + (mega ? Words::tr(" МБ") : Words::tr(" КБ"));
}

/// The files written: with their sizes when the notes have them, else only
/// when there are several.
QString WrittenList(const RunOutcome& outcome, const ResultNotes& notes)
{
    const std::vector<std::string>& files = outcome.filesWritten;
    // Sizes are used only when there is one for each written file. Otherwise a single file is left
    // out and several are listed by name.
    if (!notes.fileSizes || notes.fileSizes->size() != files.size())
        return files.size() > 1 ? FileList(files) : QString();
    QString list;
    for (size_t i = 0; i < files.size(); ++i)
        list += QStringLiteral("\n") + Quoted(files[i]) + QStringLiteral(" — ") + SizeWords((*notes.fileSizes)[i]);
    return list;
}

/// Frames read, written and dropped by cause, and the threshold.
QString Totals(const RunOutcome& outcome)
{
    // The written count is the largest of the per-file counts: files of 120, 120 and 118 frames
    // report 120.
    uint32_t written = 0;
    for (const uint32_t frames : outcome.framesInFiles)
        written = std::max(written, frames);
    uint32_t outside = 0, fall = 0, quality = 0, unread = 0;
    for (const FrameRecord& frame : outcome.frames) {
        // Each comparison adds as 0 or 1, so these count the frames with each verdict.
        outside += frame.verdict == FrameVerdict::DroppedOutOfBounds;
        fall += frame.verdict == FrameVerdict::DroppedOnFall;
        quality += frame.verdict == FrameVerdict::LeftOutByQuality;
        unread += frame.verdict == FrameVerdict::NotRead;
    }
    QString text = Words::tr("\nКадров прочитано: ") + QString::number(outcome.framesProcessed) +
                   Words::tr(", записано: ") + QString::number(written) + Words::tr(", отброшено: ") +
                   QString::number(outcome.droppedCount);
    QStringList causes;
    const std::pair<uint32_t, QString> byCause[] = {{outside, Words::tr("за границей кадра")},
                                                    {fall, Words::tr("падение яркости")},
                                                    {quality, Words::tr("по качеству")},
                                                    {unread, Words::tr("не прочитаны")}};
    // Causes with a zero count are left out, and the brackets appear only when at least one
    // remains.
    for (const auto& [count, cause] : byCause)
        if (count > 0)
            causes << cause + QStringLiteral(" — ") + QString::number(count);
    if (!causes.isEmpty())
        text += QStringLiteral(" (") + causes.join(QStringLiteral(", ")) + QStringLiteral(")");
    return text + Words::tr(".\nПорог: ") + QString::number(outcome.threshold) + QStringLiteral(".");
}

}  // namespace

QString ResultMessage(const RunOutcome& outcome, bool stopped, const ResultNotes& notes)
{
    QString text;
    const bool cancelled = outcome.writerFailure && outcome.writerFailure->step == WriterStep::Cancelled;
    switch (outcome.result) {
    case RunResult::OutputWritten: text = CreatedWord(outcome.filesWritten) + WrittenList(outcome, notes); break;
    case RunResult::NothingWritten: text = Words::tr("AVI не создан: не записано ни одного кадра"); break;
    case RunResult::Error:
        // A cancelled chooser is reported as a cancellation. When files were already written, they
        // are listed first: with sizes when the notes carry them, else by name.
        if (cancelled) {
            // Cancelling the codec chooser is the user's choice, not a fault.
            const QString which =
                notes.keptExisting
                    ? Words::tr("файл ") + Quoted(*notes.keptExisting) + Words::tr(" не заменён")
                    : Words::tr("сжатие для ") + Quoted(outcome.writerFailure->path) + Words::tr(" не выбрано");
            if (outcome.filesWritten.empty())
                text = Words::tr("Запись отменена: ") + which;
            else
                text = CreatedWord(outcome.filesWritten) +
                       (notes.fileSizes ? WrittenList(outcome, notes) : FileList(outcome.filesWritten)) +
                       Words::tr("\nЗапись отменена: ") + which + Words::tr(", этот файл не записан");
        } else {
            text = Words::tr("Error");
            if (outcome.writerFailure)
                text += QStringLiteral("\n") + WriterFailureText(*outcome.writerFailure);
        }
        break;
    case RunResult::Failed: text = Words::tr("Обработка остановлена: ") + FailureMessage(outcome.failure); break;
    // A cancelled run has no message; BatchMessage shows an empty result as cancelled.
    case RunResult::Cancelled: return QString();
    }
    // The stop line appears only when the run really ended early. It is left out after a failure,
    // when the source ran dry, or when every announced frame was processed.
    if (stopped && outcome.result != RunResult::Failed && !outcome.sourceExhausted &&
        outcome.framesProcessed < outcome.frameCount)
        text += Words::tr("\nостановлено после ") + QString::number(outcome.framesProcessed) +
                QStringLiteral(" ") + OfFrames(outcome.frameCount);
    // A source that ran out before its announced count gets its own line with both numbers
    // instead.
    if (outcome.sourceExhausted)
        text += Words::tr("\nВ источнике заявлено кадров: ") + QString::number(outcome.frameCount) +
                Words::tr(", прочитано: ") + QString::number(outcome.framesProcessed) + QStringLiteral(".");
    // Which frames the output lacks, or holds repaired: their indexes in the
    // source, the first of each kind.
    for (const FaultGroup& group : SummariseFaults(outcome.frameFaults))
        text += QStringLiteral("\n") + FaultWords(group.state) + IndexList(group);
    // The held frames are listed like the fault groups, and the drop-on-fall box's caption is
    // quoted so the user can find the switch that drops them.
    if (const FrameIndexes held = SummariseHeldCentres(outcome.frames); held.count > 0)
        text += Words::tr("\nКадры без объекта (ни один пиксель не достиг порога) записаны с центром "
                          "последнего хорошего кадра") +
                IndexList(held) +
                Words::tr(" Их отбрасывает флажок у поля %1.", "the drop-on-fall box's caption, quoted")
                    .arg(Words::tr("«%1»", "a name quoted").arg(CaptionOf(Switch::DropOnFall)));
    if (outcome.otherFilesLeftOut > 0)
        text += Words::tr("\nФайлов, не являющихся изображениями PNG, JPEG или FITS, пропущено: ") +
                QString::number(outcome.otherFilesLeftOut) + QStringLiteral(".");
    if (outcome.qualityLost)
        text += Words::tr("\nКачество кадров не измерено: ") + FactsMessage(*outcome.qualityLost);
    // Printed only when the quality cut removed frames, as "kept N of measured".
    if (outcome.quality && outcome.quality->cutOff)
        text += Words::tr("\nПо качеству оставлено ") + QString::number(outcome.quality->keptByQuality) +
                QStringLiteral(" ") + OfFrames(outcome.quality->measured) + QStringLiteral(".");
    if (const auto& depth = outcome.measuredDepth)
        text += Words::tr("\nГлубина отсчётов: в заголовке %1 бит, в первых кадрах (%2) занято %3 бит; "
                          "8-битный вывод масштабирован по %3 битам.")
                    .arg(depth->claimed)
                    .arg(depth->frames)
                    .arg(depth->measured);
    if (const auto& count = outcome.headerUndercount)
        text += Words::tr("\nВ заголовке указано кадров: %1, в файле их %2; прочитаны все.")
                    .arg(count->counted)
                    .arg(count->held);
    // Added only when files were written, since otherwise there are no channel files to compare.
    if (notes.identicalPlanes && !outcome.filesWritten.empty())
        text += Words::tr("\nВ кадрах один отсчёт на пиксель (монохромные или мозаика): файлы каналов "
                          "одинаковы.");
    // Nothing to count after a failure, or a Start cancelled before any file.
    if (notes.fileSizes && outcome.result != RunResult::Failed && !(cancelled && outcome.filesWritten.empty()))
        text += Totals(outcome);
    // Totals are added only when the notes carry file sizes. They are left out after a failure and
    // after a cancellation that wrote no file.
    return text;
}

QString BatchMessage(const std::vector<std::pair<std::string, QString>>& results)
{
    QString text;
    for (const auto& [input, result] : results) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        // Only the input's file name is shown, not its folder.
        text += Quoted(QFileInfo(Text(input)).fileName().toStdString()) + QStringLiteral(": ") +
                (result.isEmpty() ? Words::tr("отменено") : result);
    }
    return text;
}

QString SpeedText(uint64_t done, uint64_t count, double seconds)
{
    // Empty before the first frame or without elapsed time, which also keeps the rate from
    // dividing by zero.
    if (done == 0 || seconds <= 0)
        return QString();
    const double rate = double(done) / seconds;
    // 100 frames done of 400 in 20 s gives a rate of 5 and (300 / 5) rounded, 60 s, shown as "5.0
    // … 1:00" with the window's decimal point. A done count past the total leaves 0.
    const auto left = static_cast<uint64_t>(double(count > done ? count - done : 0) / rate + 0.5);
    return Decimal(rate, 1) + Words::tr(" кадр/с, осталось ") + QString::number(left / 60) + QStringLiteral(":") +
           QStringLiteral("%1").arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString DropSummary(int32_t dropped)
{
    // The magnitude is taken in 64 bits, so the most negative int32 is negated without overflow.
    // −3 picks its word as 3 does, while the number keeps its sign.
    const uint64_t magnitude = dropped < 0 ? uint64_t(0) - uint64_t(int64_t{dropped}) : uint64_t(dropped);
    return Words::tr("Дроп: ") + QString::number(dropped) + QStringLiteral(" ") + FramesWord(magnitude);
}

namespace {

/// The caption's field with its text and what it needed.
QString FieldRefusal(Field field, const std::string& text, const QString& needed)
{
    return FieldWithText(CaptionOf(field), text, needed);
}

/// The output stem's folder: "dir/name" writes in dir, "dir/" in dir. An
/// empty stem would write a hidden ".avi" in the working folder.
QString OutputRefusal(const std::string& stem)
{
    const QString stemText = QString::fromStdString(stem);
    if (stemText.trimmed().isEmpty())
        return FieldRefusal(Field::OutputStem, stem, Words::tr("имя не задано"));
    // absolutePath is the stem's folder, with a relative stem resolved against the working folder:
    // "out/run" and "out/" both give out.
    const QString folder = QFileInfo(stemText).absolutePath();
    const QFileInfo info(folder);
    const QString quoted = Quoted(QDir::toNativeSeparators(folder).toStdString());
    const QString caption = CaptionOf(Field::OutputStem);
    if (info.exists() && !info.isDir())
        return Words::tr("%1 из поля «%2» — это файл, а не папка").arg(quoted, caption);
    if (!info.exists())
        return Words::tr("папка %1 из поля «%2» не существует").arg(quoted, caption);
    // Creating a file needs both write and search permission on the folder, so both are checked
    // for the current user at this moment.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return Words::tr("папка %1 из поля «%2» закрыта для записи").arg(quoted, caption);
    return QString();
}

}  // namespace

QString RefusalAtStart(const std::vector<std::pair<Field, std::string>>& texts, ChannelMode mode)
{
    std::string stem;
    // Only the crop sides and the channel mode are set here; the rest of RunSettings keeps its
    // defaults for RefuseUnwritableCrop.
    RunSettings crop;
    crop.channelMode = mode;
    bool cropRead = false;
    // Fields are checked in the order given, and the first problem ends the check. A later bad
    // field is reported only once the earlier ones pass, and the output folder is checked last of
    // all.
    for (const auto& [field, text] : texts) {
        try {
            switch (field) {
            case Field::CropWidth: crop.cropWidth = MakeEven(field, ReadIntegerField(field, text)); break;
            case Field::CropHeight:
                crop.cropHeight = MakeEven(field, ReadIntegerField(field, text));
                cropRead = true;
                break;
            case Field::FramesPerSecond: ReadFrameRate(text); break;
            case Field::SearchFactor:
                // The search factor must also be at least 0; the other factors only have to parse.
                if (ReadDecimalField(field, text) < 0)
                    return FieldRefusal(field, text, Words::tr("нужно число не меньше 0"));
                break;
            case Field::BrightnessFactor:
            case Field::FallFactor:
            case Field::DropFallFactor: ReadDecimalField(field, text); break;
            case Field::OutputStem: stem = text; break;
            case Field::BestFrames: ReadBestFrames(text); break;
            case Field::Threshold: break;  // written by the run, never read
            }
            // The crop's size as the run would refuse it, once both sides are read.
            if (field == Field::CropHeight || (field == Field::CropWidth && cropRead))
                RefuseUnwritableCrop(crop);
        } catch (...) {
            // Whatever the parsers or RefuseUnwritableCrop throw is worded exactly as a run's
            // failure would be.
            return FailureMessage(std::current_exception());
        }
    }
    return OutputRefusal(stem);
}

QString NotStartedMessage(const QString& refusal) { return Words::tr("Обработка не начата: ") + refusal; }

QString CropLargerThanFrameQuestion(const RunPlan& plan)
{
    // The five placeholders take the crop's width and height, the frame's width and height, and
    // the out-of-bounds box's caption, in that order.
    return Words::tr("Кроп %1 × %2 больше кадра %3 × %4: окно кропа не поместится в кадр, и кадры с флажком «%5» "
                     "будут отброшены. Продолжить?")
        .arg(QString::number(plan.cropWidth), QString::number(plan.cropHeight), QString::number(plan.frameWidth),
             QString::number(plan.frameHeight), CaptionOf(Switch::DropOutOfBounds));
}

QString ReplaceQuestion(const std::vector<std::string>& existing)
{
    // One existing file gets the singular question; several get the plural, with their names
    // separated by commas.
    if (existing.size() == 1)
        return Words::tr("Файл ") + Quoted(existing[0]) + Words::tr(" уже существует. Заменить?");
    QString names;
    for (const std::string& file : existing)
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + Quoted(file);
    return Words::tr("Файлы ") + names + Words::tr(" уже существуют. Заменить?");
}

QString CodecPurpose(const std::string& outputPath, std::optional<Plane> plane)
{
    // Only the output's file name, not its folder, names the codec's purpose.
    QString line = Words::tr("Сжатие для ") + QFileInfo(QString::fromStdString(outputPath)).fileName();
    // Any plane other than red or green is named blue.
    if (plane)
        line += *plane == Plane::Red     ? Words::tr(" — красный канал")
                : *plane == Plane::Green ? Words::tr(" — зелёный канал")
                                         : Words::tr(" — синий канал");
    return line;
}

QString ImageFolderDialogTitle() { return Words::tr("Папка с кадрами Jpg\\Png"); }

}  // namespace tessavo
