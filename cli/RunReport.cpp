#include "cli/RunReport.h"

#include "cli/CliFields.h"
#include "run/SettingsText.h"

namespace tessavo::cli {

std::string FailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FieldError& e) {
        // The engine's reason names the text and what it should be; the
        // option is how the user typed the setting here.
        return "--" + std::string(WordsOf(e.field()).option) + ": " + e.facts().reason;
    } catch (const RunError& e) {
        return EnglishLine(e.facts());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

std::string ResultText(const RunOutcome& outcome)
{
    std::string text;
    switch (outcome.result) {
    case RunResult::AviCreated: {
        const bool ser = !outcome.filesWritten.empty() && outcome.filesWritten[0].ends_with(".ser");
        text = ser ? "SER created" : "AVI created";
        break;
    }
    case RunResult::NothingWritten: text = "AVI not created: no frame was written"; break;
    case RunResult::Error:
        text = "Error";
        if (outcome.writerFailure)
            text += "\n'" + outcome.writerFailure->path + "': " + outcome.writerFailure->reason;
        break;
    case RunResult::Failed: text = "The run stopped: " + FailureText(outcome.failure); break;
    case RunResult::Cancelled: text = "Cancelled"; break;
    }
    if (outcome.sourceExhausted)
        text += "\nThe source promised " + std::to_string(outcome.frameCount) + " frames; " +
                std::to_string(outcome.framesProcessed) + " could be read.";
    return text;
}

}  // namespace tessavo::cli
