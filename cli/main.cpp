// tessavo-cli: the headless front end. It drives the same run loop, settings
// and frame step as the window, with its arguments as the window's fields.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "cli/CliControls.h"
#include "cli/CliOptions.h"
#include "cli/FramesCsv.h"
#include "cli/TerminalProgress.h"
#include "cli/RunReport.h"
#include "run/RunLoop.h"
#include "video/FfmpegMedia.h"

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestStop(int)
{
    stopRequested.store(true);
}

/// Ctrl-C and SIGTERM act as Stop: the frame in progress is finished and the
/// files completed. A second one ends the process at once.
void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

/// `text` with its line breaks turned into spaces, for a one-line report.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

void PrintSummary(const tessavo::RunOutcome& outcome)
{
    using tessavo::FrameState;
    using tessavo::RunResult;
    std::cout << "threshold: " << outcome.threshold << '\n';
    std::cout << "frames processed: " << outcome.framesProcessed << " of " << outcome.frameCount
              << (outcome.sourceExhausted ? " promised" : "") << '\n';
    std::cout << "frames dropped: " << outcome.droppedCount << '\n';
    const struct {
        FrameState state;
        const char* words;
    } faults[] = {{FrameState::Damaged, "frames damaged"},
                  {FrameState::OtherSize, "frames of another size"},
                  {FrameState::Concealed, "frames concealed"},
                  {FrameState::Skipped, "empty markers skipped"}};
    for (const auto& fault : faults)
        if (const std::string indexes = tessavo::cli::FaultIndexes(outcome, fault.state); !indexes.empty()) {
            size_t count = 0;
            for (const tessavo::FrameFault& f : outcome.frameFaults)
                count += f.state == fault.state;
            std::cout << fault.words << ": " << count << " (" << indexes << ")\n";
        }
    if (outcome.otherFilesLeftOut > 0)
        std::cout << "other files left out: " << outcome.otherFilesLeftOut << '\n';
    for (size_t i = 0; i < outcome.filesWritten.size(); ++i) {
        std::cout << "written: " << outcome.filesWritten[i];
        if (i < outcome.framesInFiles.size())
            std::cout << " (" << outcome.framesInFiles[i] << " frames)";
        std::cout << '\n';
    }
    std::cout << "result: " << OneLine(tessavo::cli::ResultText(outcome)) << '\n';
}

int Run(int argc, char** argv)
{
    using namespace tessavo;
    std::unique_ptr<MediaBackend> media = MakeFfmpegMediaBackend();
    cli::ParsedCommandLine parsed = cli::ParseCommandLine(argc, argv, media->Codecs());
    if (!parsed.options)
        return parsed.exitCode;

    const bool quiet = parsed.options->quiet;
    const std::string csvPath = parsed.options->framesCsv;
    cli::CliControls controls(std::move(*parsed.options));
    cli::TerminalProgress progress(quiet);

    std::optional<cli::FramesCsv> csv;
    try {
        if (!csvPath.empty())
            csv.emplace(csvPath);
    } catch (const std::runtime_error& error) {
        std::cerr << "tessavo-cli: " << error.what() << '\n';
        return 1;
    }

    CatchStopSignals();
    ProcessState state;
    RunHooks hooks;
    hooks.stopRequested = &stopRequested;
    // A frame left out, or kept repaired, is named as it happens; the empty
    // markers of dropped frames are counted at the end.
    hooks.frameDone = [&csv, &progress](const FrameRecord& record) {
        if (csv)
            csv->Add(record);
        if (record.fault && record.state != FrameState::Skipped) {
            progress.Finish();
            std::cerr << "tessavo-cli: warning: " << cli::FaultText(*record.fault) << '\n';
        }
    };
    const RunOutcome outcome = ExecuteRun(state, controls, progress, *media, hooks);
    progress.Finish();

    int status = outcome.result == RunResult::AviCreated ? 0 : 1;
    if (csv) {
        try {
            csv->Close();
        } catch (const std::runtime_error& error) {
            std::cerr << "tessavo-cli: " << error.what() << '\n';
            status = 1;
        }
    }
    // Every run that creates no AVI says why on stderr, naming the input, so
    // that a script that keeps only stderr learns it: a writer's failure or
    // an input without a single frame to write is as much a failure as a
    // field that is not a number.
    const std::string result = cli::ResultText(outcome);
    if (outcome.otherFilesLeftOut > 0)
        std::cerr << "tessavo-cli: '" << controls.options().input << "': " << outcome.otherFilesLeftOut
                  << (outcome.otherFilesLeftOut == 1 ? " file that is not a PNG or JPEG image was left out\n"
                                                    : " files that are not PNG or JPEG images were left out\n");
    if (outcome.result == RunResult::Failed) {
        std::cerr << "tessavo-cli: " << result << '\n';
    } else if (outcome.result != RunResult::AviCreated) {
        std::string message = OneLine(result);
        if (outcome.result == RunResult::NothingWritten)
            message += outcome.framesProcessed == 0
                           ? " (the input holds no frame)"
                           : " (all " + std::to_string(outcome.framesProcessed) + " frames read were dropped)";
        std::cerr << "tessavo-cli: '" << controls.options().input << "': " << message << '\n';
    }
    PrintSummary(outcome);
    return status;
}
}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Failures inside the run are reported by the run itself; this is
        // for the rest (an input path the file system refuses to examine).
        std::cerr << "tessavo-cli: " << error.what() << '\n';
        return 1;
    }
}
