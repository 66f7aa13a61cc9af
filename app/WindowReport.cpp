#include "app/WindowReport.h"

#include <QStringList>

#include "app/WindowFields.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Quoted(const std::string& file) { return QStringLiteral("«") + Text(file) + QStringLiteral("»"); }

QString Size(const ErrorFacts& f) { return QString::number(f.width) + QStringLiteral(" × ") + QString::number(f.height); }

QString Expected(FieldProblem problem)
{
    switch (problem) {
    case FieldProblem::NotInteger: return QStringLiteral("не целое число");
    case FieldProblem::IntegerOutOfRange: return QStringLiteral("целое число вне 32-битного диапазона");
    case FieldProblem::NotDecimal: return QStringLiteral("не десятичное число");
    case FieldProblem::DecimalOutOfRange: return QStringLiteral("число вне диапазона 32-битного float");
    case FieldProblem::CannotMakeEven: return QStringLiteral("размер кропа, который нельзя сделать чётным");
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
    case ErrorKind::ListFolder: return WithReason(QStringLiteral("не удалось прочитать папку ") + Quoted(f.file), f);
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
        return QStringLiteral("размер кропа ") + Size(f) + QStringLiteral(" пуст: ширина и высота должны быть не меньше 1");
    case ErrorKind::CropSideTooLarge:
        return QStringLiteral("размер кропа ") + Size(f) +
               QStringLiteral(" больше, чем допускает AVI: ширина и высота не больше ") + QString::number(f.limit);
    case ErrorKind::CropTooManyBytes:
        return QStringLiteral("кроп ") + Size(f) + QStringLiteral(" занимает ") + QString::number(f.bytes) +
               QStringLiteral(" байт — больше, чем вмещает кадр AVI (4 ГиБ)");
    case ErrorKind::OutputIsInput:
        return QStringLiteral("результат ") + Quoted(f.file) + QStringLiteral(" — это исходное видео ") + Quoted(f.other) +
               QStringLiteral(": выберите другое имя");
    case ErrorKind::NoPixels:
        return QStringLiteral("кадры ") + Quoted(f.file) + QStringLiteral(" размером ") + Size(f) +
               QStringLiteral(": вырезать нечего");
    case ErrorKind::OtherFrameSize:
        return FrameOf(f) + QStringLiteral(" размером ") + Size(f) + QStringLiteral(", а кадры обработки — ") +
               QString::number(f.expectedWidth) + QStringLiteral(" × ") + QString::number(f.expectedHeight);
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

QString ResultMessage(const RunOutcome& outcome)
{
    QString text;
    switch (outcome.result) {
    case RunResult::AviCreated: text = QStringLiteral("AVI created"); break;
    case RunResult::NothingWritten: text = QStringLiteral("AVI не создан: не записано ни одного кадра"); break;
    case RunResult::Error:
        text = QStringLiteral("Error");
        if (outcome.writerFailure)
            text += QStringLiteral("\n") + Quoted(outcome.writerFailure->path) + QStringLiteral(": ") +
                    Text(outcome.writerFailure->reason);
        break;
    case RunResult::Failed:
        text = QStringLiteral("Обработка остановлена: ") + FailureMessage(outcome.failure);
        break;
    case RunResult::Cancelled: return QString();
    }
    if (outcome.sourceExhausted)
        text += QStringLiteral("\nВ источнике заявлено кадров: ") + QString::number(outcome.frameCount) +
                QStringLiteral(", прочитано: ") + QString::number(outcome.framesProcessed) + QStringLiteral(".");
    // Which frames the output lacks, or holds repaired: their indexes in the
    // source, the first twenty of each kind.
    const struct {
        FrameState state;
        QString words;
    } faults[] = {
        {FrameState::Damaged, QStringLiteral("Повреждённые кадры пропущены")},
        {FrameState::OtherSize, QStringLiteral("Пропущены кадры другого размера")},
        {FrameState::Concealed, QStringLiteral("Повреждённые кадры исправлены декодером и оставлены")},
        {FrameState::Skipped, QStringLiteral("Пустые метки кадров, потерянных при съёмке")},
    };
    constexpr int kShown = 20;
    for (const auto& fault : faults) {
        QStringList indexes;
        int count = 0;
        for (const FrameFault& f : outcome.frameFaults)
            if (f.state == fault.state && count++ < kShown)
                indexes << QString::number(f.facts.frame.value_or(0));
        if (count == 0)
            continue;
        text += QStringLiteral("\n") + fault.words + QStringLiteral(" (") + QString::number(count) +
                QStringLiteral("): ") + indexes.join(QStringLiteral(", ")) +
                (count > kShown ? QStringLiteral(" и ещё ") + QString::number(count - kShown) : QString()) +
                QStringLiteral(".");
    }
    if (outcome.otherFilesLeftOut > 0)
        text += QStringLiteral("\nФайлов, не являющихся изображениями PNG или JPEG, пропущено: ") +
                QString::number(outcome.otherFilesLeftOut) + QStringLiteral(".");
    return text;
}

QString DropSummary(int32_t dropped)
{
    return QStringLiteral("Дроп: ") + QString::number(dropped) + QStringLiteral(" кадров");
}

}  // namespace tessavo
