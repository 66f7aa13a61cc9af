#include "app/WindowReport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <unistd.h>

#include "app/WindowFields.h"
#include "run/FaultSummary.h"
#include "run/PrepareRun.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Quoted(const std::string& file) { return QStringLiteral("«") + Text(file) + QStringLiteral("»"); }

QString Size(const ErrorFacts& f)
{
    return QString::number(f.width) + QStringLiteral(" × ") + QString::number(f.height);
}

QString Expected(FieldProblem problem)
{
    switch (problem) {
    case FieldProblem::NotInteger: return QStringLiteral("не целое число");
    case FieldProblem::IntegerOutOfRange: return QStringLiteral("целое число вне 32-битного диапазона");
    case FieldProblem::NotDecimal: return QStringLiteral("не десятичное число");
    case FieldProblem::DecimalOutOfRange: return QStringLiteral("число вне диапазона 32-битного float");
    case FieldProblem::CannotMakeEven: return QStringLiteral("размер кропа, который нельзя сделать чётным");
    case FieldProblem::NotPositive: return QStringLiteral("нужно целое число не меньше 1");
    case FieldProblem::NotBestChoice: return QStringLiteral("нужен процент больше 0 и не больше 100");
    }
    return QString();
}

QString WithReason(QString line, const ErrorFacts& f)
{
    return f.reason.empty() ? line : line + QStringLiteral(": ") + Text(f.reason);
}

QString FrameOf(const ErrorFacts& f)
{
    QString where = f.frame ? QStringLiteral("кадр ") + QString::number(*f.frame) : QString();
    if (!f.file.empty())
        where += (where.isEmpty() ? QStringLiteral("файл ") : QStringLiteral(" файла ")) + Quoted(f.file);
    return where;
}

QString FactsMessage(const ErrorFacts& f)
{
    switch (f.kind) {
    case ErrorKind::OpenInput: return WithReason(QStringLiteral("не удалось открыть ") + Quoted(f.file), f);
    case ErrorKind::ListFolder:
        return WithReason(QStringLiteral("не удалось прочитать папку ") + Quoted(f.file), f);
    case ErrorKind::ReadFrame: return WithReason(QStringLiteral("не удалось прочитать ") + FrameOf(f), f);
    case ErrorKind::DecodeFrame: return WithReason(QStringLiteral("не удалось декодировать ") + FrameOf(f), f);
    case ErrorKind::NoMemory:
        return WithReason(QStringLiteral("не хватает памяти") +
                              (f.width || f.height ? QStringLiteral(" для кадра ") + Size(f) : QString()),
                          f);
    case ErrorKind::FrameTooLarge: return QStringLiteral("кадр ") + Size(f) + QStringLiteral(" больше 4 ГиБ");
    case ErrorKind::StartThreads:
        return WithReason(QStringLiteral("не удалось запустить потоки декодирования ") + Quoted(f.file), f);
    case ErrorKind::Setting: return WithReason(QStringLiteral("недопустимое значение"), f);
    case ErrorKind::CropEmpty:
        return QStringLiteral("размер кропа ") + Size(f) +
               QStringLiteral(" пуст: ширина и высота должны быть не меньше 1");
    case ErrorKind::CropSideTooLarge:
        return QStringLiteral("размер кропа ") + Size(f) +
               QStringLiteral(" больше, чем допускает AVI: ширина и высота не больше ") + QString::number(f.limit);
    case ErrorKind::CropTooManyBytes:
        return QStringLiteral("кроп ") + Size(f) + QStringLiteral(" занимает ") + QString::number(f.bytes) +
               QStringLiteral(" байт — больше, чем вмещает кадр AVI (4 ГиБ)");
    case ErrorKind::OutputIsInput:
        return QStringLiteral("результат ") + Quoted(f.file) + QStringLiteral(" — это исходное видео ") +
               Quoted(f.other) + QStringLiteral(": выберите другое имя");
    case ErrorKind::NoPixels:
        return QStringLiteral("кадры ") + Quoted(f.file) + QStringLiteral(" размером ") + Size(f) +
               QStringLiteral(": вырезать нечего");
    case ErrorKind::OtherFrameSize:
        return FrameOf(f) + QStringLiteral(" размером ") + Size(f) + QStringLiteral(", а кадры обработки — ") +
               QString::number(f.expectedWidth) + QStringLiteral(" × ") + QString::number(f.expectedHeight);
    case ErrorKind::TemporaryFile:
        return WithReason(QStringLiteral("не удалось записать или прочитать временный файл в папке ") +
                              Quoted(f.file),
                          f);
    }
    return Text(f.reason);
}

}  // namespace

QString FailureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FieldError& e) {
        return CaptionOf(e.field()) + QStringLiteral(": «") + Text(e.text()) + QStringLiteral("» — ") +
               Expected(e.problem());
    } catch (const RunError& e) {
        return FactsMessage(e.facts());
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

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

QString FramesWord(uint64_t count)
{
    static const QString forms[] = {QStringLiteral("кадр"), QStringLiteral("кадра"), QStringLiteral("кадров")};
    return forms[RussianCountForm(count)];
}

/// "из M кадров": after "из" the word is genitive, singular only for 1, 21 …
QString OfFrames(uint64_t count)
{
    const bool singular = count % 10 == 1 && count % 100 != 11;
    return QStringLiteral("из ") + QString::number(count) +
           (singular ? QStringLiteral(" кадра") : QStringLiteral(" кадров"));
}

/// The system's error after a writer's failure, in Russian where it is one
/// of the usual ones, else in the system's own words.
QString SystemWords(int error)
{
    static const std::pair<int, const char*> known[] = {
        {EACCES, "нет прав на запись"},
        {ENOSPC, "на диске нет места"},
        {ENOENT, "нет такой папки"},
        {EROFS, "файловая система только для чтения"},
        {EFBIG, "файл слишком велик для этой файловой системы"},
        {EDQUOT, "превышена квота диска"},
        {EIO, "ошибка ввода-вывода"},
        {EISDIR, "это папка"},
        {ENOMEM, "не хватает памяти"},
    };
    for (const auto& [number, russian] : known)
        if (error == number)
            return QString::fromUtf8(russian);
    return Text(std::generic_category().message(error));
}

/// A writer's failure: the file, what it was doing, and the system's words;
/// the library's call names left out.
QString WriterFailureText(const WriterFailure& failure)
{
    QString doing;
    switch (failure.step) {
    case WriterStep::Cancelled: doing = QStringLiteral("сжатие не выбрано"); break;
    case WriterStep::CodecUnavailable:
        doing = QStringLiteral("сжатие ") + Quoted(failure.detail) + QStringLiteral(" недоступно");
        break;
    case WriterStep::SampleDepth:
        doing = QString::number(failure.number) + QStringLiteral("-битные кадры не записываются в этот формат");
        break;
    case WriterStep::FrameSize: doing = QStringLiteral("кадр такого размера не помещается в AVI"); break;
    case WriterStep::Create: doing = QStringLiteral("не удалось создать файл"); break;
    case WriterStep::Header:
    case WriterStep::Frame: doing = QStringLiteral("не удалось записать файл"); break;
    case WriterStep::Complete:
    case WriterStep::CutBack: doing = QStringLiteral("не удалось завершить файл"); break;
    }
    if (failure.error != 0)
        doing += QStringLiteral(": ") + SystemWords(failure.error);
    else if (!failure.reason.empty())
        doing += QStringLiteral(": ") + Text(failure.reason);
    return Quoted(failure.path) + QStringLiteral(": ") + doing;
}

/// What the frames of a fault group are, as the result message lists them.
QString FaultWords(FrameState state)
{
    switch (state) {
    case FrameState::Damaged: return QStringLiteral("Повреждённые кадры пропущены");
    case FrameState::OtherSize: return QStringLiteral("Пропущены кадры другого размера");
    case FrameState::Concealed: return QStringLiteral("Повреждённые кадры исправлены декодером и оставлены");
    case FrameState::Skipped: return QStringLiteral("Пустые метки кадров, потерянных при съёмке");
    case FrameState::Whole:
    case FrameState::End: break;
    }
    return QString();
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
    const bool ser = !files.empty() && std::all_of(files.begin(), files.end(), [](const std::string& file) {
        return QString::fromStdString(file).endsWith(QStringLiteral(".ser"), Qt::CaseInsensitive);
    });
    return ser ? QStringLiteral("SER created") : QStringLiteral("AVI created");
}

QString SizeWords(uint64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" байт");
    const bool mega = bytes >= 1024 * 1024;
    const double value = double(bytes) / (mega ? 1024.0 * 1024.0 : 1024.0);
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
           (mega ? QStringLiteral(" МБ") : QStringLiteral(" КБ"));
}

/// The files written: with their sizes when the notes have them, else only
/// when there are several.
QString WrittenList(const RunOutcome& outcome, const ResultNotes& notes)
{
    const std::vector<std::string>& files = outcome.filesWritten;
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
    uint32_t written = 0;
    for (const uint32_t frames : outcome.framesInFiles)
        written = std::max(written, frames);
    uint32_t outside = 0, fall = 0, quality = 0, unread = 0;
    for (const FrameRecord& frame : outcome.frames) {
        outside += frame.verdict == FrameVerdict::DroppedOutOfBounds;
        fall += frame.verdict == FrameVerdict::DroppedOnFall;
        quality += frame.verdict == FrameVerdict::LeftOutByQuality;
        unread += frame.verdict == FrameVerdict::NotRead;
    }
    QString text = QStringLiteral("\nКадров прочитано: ") + QString::number(outcome.framesProcessed) +
                   QStringLiteral(", записано: ") + QString::number(written) + QStringLiteral(", отброшено: ") +
                   QString::number(outcome.droppedCount);
    QStringList causes;
    const std::pair<uint32_t, const char*> byCause[] = {{outside, "за границей кадра"},
                                                        {fall, "падение яркости"},
                                                        {quality, "по качеству"},
                                                        {unread, "не прочитаны"}};
    for (const auto& [count, cause] : byCause)
        if (count > 0)
            causes << QString::fromUtf8(cause) + QStringLiteral(" — ") + QString::number(count);
    if (!causes.isEmpty())
        text += QStringLiteral(" (") + causes.join(QStringLiteral(", ")) + QStringLiteral(")");
    return text + QStringLiteral(".\nПорог: ") + QString::number(outcome.threshold) + QStringLiteral(".");
}

}  // namespace

QString ResultMessage(const RunOutcome& outcome, bool stopped, const ResultNotes& notes)
{
    QString text;
    const bool cancelled = outcome.writerFailure && outcome.writerFailure->step == WriterStep::Cancelled;
    switch (outcome.result) {
    case RunResult::OutputWritten: text = CreatedWord(outcome.filesWritten) + WrittenList(outcome, notes); break;
    case RunResult::NothingWritten: text = QStringLiteral("AVI не создан: не записано ни одного кадра"); break;
    case RunResult::Error:
        if (cancelled) {
            // Cancelling the codec chooser is the user's choice, not a fault.
            const QString which =
                notes.keptExisting
                    ? QStringLiteral("файл ") + Quoted(*notes.keptExisting) + QStringLiteral(" не заменён")
                    : QStringLiteral("сжатие для ") + Quoted(outcome.writerFailure->path) +
                          QStringLiteral(" не выбрано");
            if (outcome.filesWritten.empty())
                text = QStringLiteral("Запись отменена: ") + which;
            else
                text = CreatedWord(outcome.filesWritten) +
                       (notes.fileSizes ? WrittenList(outcome, notes) : FileList(outcome.filesWritten)) +
                       QStringLiteral("\nЗапись отменена: ") + which + QStringLiteral(", этот файл не записан");
        } else {
            text = QStringLiteral("Error");
            if (outcome.writerFailure)
                text += QStringLiteral("\n") + WriterFailureText(*outcome.writerFailure);
        }
        break;
    case RunResult::Failed:
        text = QStringLiteral("Обработка остановлена: ") + FailureMessage(outcome.failure);
        break;
    case RunResult::Cancelled: return QString();
    }
    if (stopped && outcome.result != RunResult::Failed && !outcome.sourceExhausted &&
        outcome.framesProcessed < outcome.frameCount)
        text += QStringLiteral("\nостановлено после ") + QString::number(outcome.framesProcessed) +
                QStringLiteral(" ") + OfFrames(outcome.frameCount);
    if (outcome.sourceExhausted)
        text += QStringLiteral("\nВ источнике заявлено кадров: ") + QString::number(outcome.frameCount) +
                QStringLiteral(", прочитано: ") + QString::number(outcome.framesProcessed) + QStringLiteral(".");
    // Which frames the output lacks, or holds repaired: their indexes in the
    // source, the first of each kind.
    for (const FaultGroup& group : SummariseFaults(outcome.frameFaults)) {
        QStringList indexes;
        for (const uint32_t index : group.shown)
            indexes << QString::number(index);
        text += QStringLiteral("\n") + FaultWords(group.state) + QStringLiteral(" (") +
                QString::number(group.count) + QStringLiteral("): ") + indexes.join(QStringLiteral(", ")) +
                (group.more() > 0 ? QStringLiteral(" и ещё ") + QString::number(group.more()) : QString()) +
                QStringLiteral(".");
    }
    if (outcome.otherFilesLeftOut > 0)
        text += QStringLiteral("\nФайлов, не являющихся изображениями PNG, JPEG или FITS, пропущено: ") +
                QString::number(outcome.otherFilesLeftOut) + QStringLiteral(".");
    if (outcome.qualityLost)
        text += QStringLiteral("\nКачество кадров не измерено: ") + FactsMessage(*outcome.qualityLost);
    if (outcome.quality && outcome.quality->cutOff)
        text += QStringLiteral("\nПо качеству оставлено ") + QString::number(outcome.quality->keptByQuality) +
                QStringLiteral(" ") + OfFrames(outcome.quality->measured) + QStringLiteral(".");
    if (const auto& depth = outcome.measuredDepth)
        text += QStringLiteral("\nГлубина отсчётов: в заголовке %1 бит, в первых кадрах (%2) занято %3 бит; "
                               "8-битный вывод масштабирован по %3 битам.")
                    .arg(depth->claimed)
                    .arg(depth->frames)
                    .arg(depth->measured);
    if (const auto& count = outcome.headerUndercount)
        text += QStringLiteral("\nВ заголовке указано кадров: %1, в файле их %2; прочитаны все.")
                    .arg(count->counted)
                    .arg(count->held);
    if (notes.identicalPlanes && !outcome.filesWritten.empty())
        text += QStringLiteral("\nВ кадрах один отсчёт на пиксель (монохромные или мозаика): файлы каналов "
                               "одинаковы.");
    // Nothing to count after a failure, or a Start cancelled before any file.
    if (notes.fileSizes && outcome.result != RunResult::Failed && !(cancelled && outcome.filesWritten.empty()))
        text += Totals(outcome);
    return text;
}

QString BatchMessage(const std::vector<std::pair<std::string, QString>>& results)
{
    QString text;
    for (const auto& [input, result] : results) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += Quoted(QFileInfo(Text(input)).fileName().toStdString()) + QStringLiteral(": ") +
                (result.isEmpty() ? QStringLiteral("отменено") : result);
    }
    return text;
}

QString SpeedText(uint64_t done, uint64_t count, double seconds)
{
    if (done == 0 || seconds <= 0)
        return QString();
    const double rate = double(done) / seconds;
    const auto left = static_cast<uint64_t>(double(count > done ? count - done : 0) / rate + 0.5);
    return QString::number(rate, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" кадр/с, осталось ") + QString::number(left / 60) + QStringLiteral(":") +
           QStringLiteral("%1").arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString DropSummary(int32_t dropped)
{
    const uint64_t magnitude = dropped < 0 ? uint64_t(0) - uint64_t(int64_t{dropped}) : uint64_t(dropped);
    return QStringLiteral("Дроп: ") + QString::number(dropped) + QStringLiteral(" ") + FramesWord(magnitude);
}

namespace {

/// The caption's field with its text and what it needed.
QString FieldRefusal(Field field, const std::string& text, const QString& needed)
{
    return CaptionOf(field) + QStringLiteral(": «") + Text(text) + QStringLiteral("» — ") + needed;
}

/// The output stem's folder: "dir/name" writes in dir, "dir/" in dir. An
/// empty stem would write a hidden ".avi" in the working folder.
QString OutputRefusal(const std::string& stem)
{
    const QString stemText = QString::fromStdString(stem);
    if (stemText.trimmed().isEmpty())
        return FieldRefusal(Field::OutputStem, stem, QStringLiteral("имя не задано"));
    const QString folder = QFileInfo(stemText).absolutePath();
    const QFileInfo info(folder);
    const QString where = QStringLiteral("папка ") + Quoted(QDir::toNativeSeparators(folder).toStdString()) +
                          QStringLiteral(" из поля «") + CaptionOf(Field::OutputStem) + QStringLiteral("»");
    if (info.exists() && !info.isDir())
        return Quoted(QDir::toNativeSeparators(folder).toStdString()) + QStringLiteral(" из поля «") +
               CaptionOf(Field::OutputStem) + QStringLiteral("» — это файл, а не папка");
    if (!info.exists())
        return where + QStringLiteral(" не существует");
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return where + QStringLiteral(" закрыта для записи");
    return QString();
}

}  // namespace

QString RefusalAtStart(const std::vector<std::pair<Field, std::string>>& texts, ChannelMode mode)
{
    std::string stem;
    RunSettings crop;
    crop.channelMode = mode;
    bool cropRead = false;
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
                if (ReadDecimalField(field, text) < 0)
                    return FieldRefusal(field, text, QStringLiteral("нужно число не меньше 0"));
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
            return FailureMessage(std::current_exception());
        }
    }
    return OutputRefusal(stem);
}

QString NotStartedMessage(const QString& refusal) { return QStringLiteral("Обработка не начата: ") + refusal; }

QString CropLargerThanFrameQuestion(const RunPlan& plan)
{
    return QStringLiteral("Кроп ") + QString::number(plan.cropWidth) + QStringLiteral(" × ") +
           QString::number(plan.cropHeight) + QStringLiteral(" больше кадра ") + QString::number(plan.frameWidth) +
           QStringLiteral(" × ") + QString::number(plan.frameHeight) +
           QStringLiteral(": окно кропа не поместится в кадр, и кадры с флажком «") +
           CaptionOf(Switch::DropOutOfBounds) + QStringLiteral("» будут отброшены. Продолжить?");
}

QString ReplaceQuestion(const std::vector<std::string>& existing)
{
    if (existing.size() == 1)
        return QStringLiteral("Файл ") + Quoted(existing[0]) + QStringLiteral(" уже существует. Заменить?");
    QString names;
    for (const std::string& file : existing)
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + Quoted(file);
    return QStringLiteral("Файлы ") + names + QStringLiteral(" уже существуют. Заменить?");
}

QString CodecPurpose(const std::string& outputPath, std::optional<Plane> plane)
{
    QString line = QStringLiteral("Сжатие для ") + QFileInfo(QString::fromStdString(outputPath)).fileName();
    if (plane)
        line += *plane == Plane::Red     ? QStringLiteral(" — красный канал")
                : *plane == Plane::Green ? QStringLiteral(" — зелёный канал")
                                         : QStringLiteral(" — синий канал");
    return line;
}

QString ImageFolderDialogTitle() { return QStringLiteral("Папка с кадрами Jpg\\Png"); }

}  // namespace tessavo
