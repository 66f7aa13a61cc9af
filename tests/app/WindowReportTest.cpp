// The window's words for a run's end: its own result words kept, every reason
// in Russian, a field named by its caption and never by a command-line option.

#include <gtest/gtest.h>

#include <functional>

#include "app/WindowReport.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

std::exception_ptr Thrown(const std::function<void()>& fail)
{
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(WindowReport, ResultsAndFailuresReadInRussian)
{
    RunOutcome created;
    created.result = RunResult::AviCreated;

    RunOutcome writer;
    writer.result = RunResult::Error;
    writer.writerFailure = WriterFailure{"/out/x.avi", "Permission denied"};

    RunOutcome field;
    field.result = RunResult::Failed;
    field.failure = Thrown([] { ReadIntegerField(Field::CropWidth, "abc"); });

    RunOutcome frame;
    frame.result = RunResult::Failed;
    frame.failure = Thrown([] { throw RunError::Input(ErrorKind::DecodeFrame, "/in/c.avi", 20, "Invalid data"); });

    RunOutcome cut;
    cut.result = RunResult::AviCreated;
    cut.sourceExhausted = true;
    cut.frameCount = 40;
    cut.framesProcessed = 20;

    const struct {
        const char* name;
        const RunOutcome& outcome;
        QString expected;
    } cases[] = {
        {"created", created, QStringLiteral("AVI created")},
        {"writer failed", writer, QStringLiteral("Error\n«/out/x.avi»: Permission denied")},
        {"field", field, QStringLiteral("Обработка остановлена: Ширина кропа: «abc» — не целое число")},
        {"frame", frame,
         QStringLiteral("Обработка остановлена: не удалось декодировать кадр 20 файла «/in/c.avi»: Invalid data")},
        {"cut short", cut, QStringLiteral("AVI created\nВ источнике заявлено кадров: 40, прочитано: 20.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = ResultMessage(c.outcome);
        EXPECT_EQ(text, c.expected) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("--"))) << "a command-line option in the window";
    }
}

}  // namespace
}  // namespace tessavo
