// tessavo-cli: the headless front end. It drives the same run loop, settings
// and frame step as the window, with its arguments as the window's fields.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliControls.h"
#include "cli/CliOptions.h"
#include "cli/CliReport.h"
#include "cli/FramesCsv.h"
#include "cli/TerminalProgress.h"
#include "cli/RunReport.h"
#include "report/CropCollector.h"
#include "report/RunFacts.h"
#include "run/RunLoop.h"
#include "video/Media.h"

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestStop(int) { stopRequested.store(true); }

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
/// The lines of a report joined with "; ".
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line.append("; ");
        else
            line.push_back(c);
    }
    return line;
}

/// What a count of faults is, in the summary.
const char* FaultCountWords(tessavo::FrameState state)
{
    using tessavo::FrameState;
    switch (state) {
    case FrameState::Damaged: return "frames damaged";
    case FrameState::OtherSize: return "frames of another size";
    case FrameState::Concealed: return "frames concealed";
    case FrameState::Skipped: return "empty markers skipped";
    case FrameState::Whole:
    case FrameState::End: break;
    }
    return "";
}

std::string Summary(const tessavo::RunOutcome& outcome, const std::string& timeName)
{
    std::ostringstream out;
    out << "threshold: " << outcome.threshold << '\n';
    out << "frames processed: " << outcome.framesProcessed << " of " << outcome.frameCount
        << (outcome.sourceExhausted ? " promised" : "") << '\n';
    out << "frames dropped: " << outcome.droppedCount << '\n';
    for (const tessavo::FaultGroup& group : tessavo::SummariseFaults(outcome.frameFaults))
        out << FaultCountWords(group.state) << ": " << group.count << " (" << tessavo::cli::FaultIndexes(group)
            << ")\n";
    if (outcome.otherFilesLeftOut > 0)
        out << "other files left out: " << outcome.otherFilesLeftOut << '\n';
    if (const tessavo::FrameIndexes held = tessavo::SummariseHeldCentres(outcome.frames); held.count > 0)
        out << "frames without the object, kept at the last centre: " << held.count << " ("
            << tessavo::cli::FaultIndexes(held) << "); --drop-on-fall drops them\n";
    if (outcome.quality)
        out << tessavo::cli::QualityText(*outcome.quality);
    if (outcome.qualityLost)
        out << "quality: not measured: " << tessavo::EnglishLine(*outcome.qualityLost) << '\n';
    if (const auto& depth = outcome.measuredDepth)
        out << "sample depth: " << int(depth->measured) << " bits, measured on the first " << depth->frames
            << (depth->frames == 1 ? " frame" : " frames") << " (the header claims " << int(depth->claimed)
            << "); 8-bit outputs are scaled by it\n";
    if (const auto& count = outcome.headerUndercount)
        out << "frames beyond the header's count: the header counts " << count->counted << ", the file holds "
            << count->held << "; all were read\n";
    for (size_t i = 0; i < outcome.filesWritten.size(); ++i) {
        out << "written: " << outcome.filesWritten[i];
        if (i < outcome.framesInFiles.size())
            out << " (" << outcome.framesInFiles[i] << " frames)";
        out << '\n';
    }
    out << timeName;
    out << "result: " << OneLine(tessavo::cli::ResultText(outcome)) << '\n';
    return out.str();
}

/// The summary of one of several inputs, on one line.
std::string SummaryLine(const std::string& input, const tessavo::RunOutcome& outcome, const std::string& timeName)
{
    std::ostringstream out;
    out << input << ": " << OneLine(tessavo::cli::ResultText(outcome)) << "; frames processed "
        << outcome.framesProcessed << " of " << outcome.frameCount << (outcome.sourceExhausted ? " promised" : "")
        << ", dropped " << outcome.droppedCount;
    if (outcome.quality)
        out << ", quality median " << tessavo::cli::QualityNumber(outcome.quality->median);
    for (size_t i = 0; i < outcome.filesWritten.size(); ++i) {
        out << (i == 0 ? "; written: " : ", ") << outcome.filesWritten[i];
        if (i < outcome.framesInFiles.size())
            out << " (" << outcome.framesInFiles[i] << " frames)";
    }
    if (!timeName.empty())
        out << "; " << timeName;
    out << '\n';
    return out.str();
}

/// Whole texts to stdout and stderr, one writer at a time, so that the lines
/// of runs going on at once never interleave.
class Console {
public:
    void Out(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        std::cout << text << std::flush;
    }
    void Err(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        std::cerr << text << std::flush;
    }

private:
    std::mutex mutex_;
};

/// One input's run. With `several` inputs its progress is not drawn (the
/// bars of runs going on at once would overwrite each other) and its summary
/// is one line. With a report asked for, its row of the index goes to
/// `indexRow` when one is given, and the files it wrote to `written`. Returns
/// the exit status of the input alone.
int RunInput(tessavo::cli::CliOptions options, tessavo::MediaBackend& media, bool several, Console& console,
             tessavo::report::IndexRow* indexRow = nullptr, std::vector<std::string>* written = nullptr)
{
    using namespace tessavo;
    const bool quiet = options.quiet || several;
    const std::string csvPath = options.framesCsv;
    const std::string input = options.input;
    const bool nameByTime = options.nameByTime;
    const bool imageFolder = options.checks[Switch::ImageFolderInput];
    const std::string stem = options.texts[Field::OutputStem];
    const std::string reportPath = options.report;
    const std::vector<std::pair<std::string, std::string>> changedOptions = cli::ChangedOptions(options);
    cli::CliControls controls(std::move(options));
    cli::TerminalProgress progress(quiet);

    std::optional<cli::FramesCsv> csv;
    try {
        if (!csvPath.empty())
            csv.emplace(csvPath);
    } catch (const std::runtime_error& error) {
        console.Err("tessavo-cli: " + std::string(error.what()) + '\n');
        if (several)
            console.Out(input + ": not run: " + error.what() + '\n');
        return 1;
    }

    ProcessState state;
    RunHooks hooks;
    hooks.stopRequested = &stopRequested;
    // A frame left out, or kept repaired, is named as it happens; the empty
    // markers of dropped frames are counted at the end.
    hooks.frameDone = [&csv, &progress, &console](const FrameRecord& record) {
        if (csv)
            csv->Add(record);
        if (record.fault && record.state != FrameState::Skipped) {
            progress.Finish();
            console.Err("tessavo-cli: warning: " + cli::FaultText(*record.fault) + '\n');
        }
    };
    // Only a run that draws a report keeps crops.
    report::CropCollector crops;
    if (!reportPath.empty())
        hooks.cropKeeper = &crops;
    const auto started = std::chrono::steady_clock::now();
    RunOutcome outcome = ExecuteRun(state, controls, progress, media, hooks);
    const std::chrono::duration<double> runTime = std::chrono::steady_clock::now() - started;
    progress.Finish();

    // The written frames are known only now: the outputs were written under
    // the stem and take their time's name at the end, a stopped run's too.
    std::string timeName;
    std::string errors;
    if (nameByTime && !outcome.filesWritten.empty()) {
        // The outcome's frame list carries the final verdicts: a frame left
        // out by quality is not among those written.
        const TimeNamedOutputs named = NameOutputsByTime(media, input, imageFolder, stem, outcome);
        outcome.filesWritten = named.renamed.files;
        timeName = cli::TimeNameText(named);
        if (const std::string failure = cli::RenameFailureText(named); !failure.empty())
            errors += "tessavo-cli: warning: " + failure + '\n';
        if (several && !timeName.empty()) {
            timeName.pop_back();  // the line break that ends the text
            timeName = OneLine(timeName);
        }
    }

    int status = outcome.result == RunResult::OutputWritten ? 0 : 1;
    if (csv) {
        try {
            csv->Close();
            if (outcome.quality)
                csv->Rewrite(outcome.frames);
        } catch (const std::runtime_error& error) {
            errors += "tessavo-cli: " + std::string(error.what()) + '\n';
            status = 1;
        }
    }
    // A run that failed before reading a frame has nothing to draw: its
    // failure is the whole story, told below.
    if (!reportPath.empty() && (outcome.framesProcessed > 0 || outcome.result != RunResult::Failed)) {
        const report::ReportFacts facts =
            report::FactsOfRun(outcome, state.settings, crops,
                               {input, runTime.count(), changedOptions, cli::ReportWordsInEnglish()});
        const std::optional<std::string> failure = cli::WriteReportFile(reportPath, facts);
        if (failure) {
            errors += "tessavo-cli: " + *failure + '\n';
            status = 1;
        }
        if (indexRow) {
            *indexRow = report::RowOf(facts, reportPath);
            indexRow->written = !failure;
        }
    }
    // Every run that creates no output says why on stderr, naming the input, so
    // that a script that keeps only stderr learns it: a writer's failure or
    // an input without a single frame to write is as much a failure as a
    // field that is not a number.
    const std::string result = cli::ResultText(outcome);
    if (outcome.otherFilesLeftOut > 0)
        errors +=
            "tessavo-cli: '" + input + "': " + std::to_string(outcome.otherFilesLeftOut) +
            (outcome.otherFilesLeftOut == 1 ? " file that is not a PNG, JPEG or FITS image was left out\n"
                                            : " files that are not PNG, JPEG or FITS images were left out\n");
    if (outcome.result == RunResult::Failed) {
        errors += "tessavo-cli: " + result + '\n';
    } else if (outcome.result != RunResult::OutputWritten) {
        std::string message = OneLine(result);
        if (outcome.result == RunResult::NothingWritten)
            message += outcome.framesProcessed == 0
                           ? " (the input holds no frame)"
                           : " (all " + std::to_string(outcome.framesProcessed) + " frames read were dropped)";
        errors += "tessavo-cli: '" + input + "': " + message + '\n';
    }
    if (!errors.empty())
        console.Err(errors);
    console.Out(several ? SummaryLine(input, outcome, timeName) : Summary(outcome, timeName));
    if (written)
        *written = outcome.filesWritten;
    return status;
}

/// Runs every input, `jobs` at once, each on one thread with its own media
/// backend; a failed input does not stop the others, a stop request keeps
/// the inputs not yet begun from starting. Prints one line per input as it
/// ends and a total. Returns 0 when every input's output was created.
int RunSeveral(std::vector<tessavo::cli::CliOptions> runs,
               std::vector<std::unique_ptr<tessavo::MediaBackend>>& backends, Console& console,
               std::vector<tessavo::report::IndexRow>& index)
{
    std::atomic<size_t> next{0};
    std::atomic<size_t> succeeded{0};
    std::atomic<size_t> notStarted{0};
    std::vector<std::vector<std::string>> written(runs.size());  // each slot filled by its input's thread
    const auto work = [&](tessavo::MediaBackend& media) {
        for (size_t i; (i = next.fetch_add(1)) < runs.size();) {
            if (stopRequested.load()) {
                console.Out(runs[i].input + ": not started: stopped\n");
                notStarted.fetch_add(1);
                continue;
            }
            const std::string input = runs[i].input;
            int status = 1;
            try {
                status = RunInput(std::move(runs[i]), media, true, console, &index[i], &written[i]);
            } catch (const std::exception& error) {
                console.Err("tessavo-cli: '" + input + "': " + error.what() + '\n');
                console.Out(input + ": not run: " + error.what() + '\n');
            }
            if (status == 0)
                succeeded.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (size_t j = 1; j < backends.size(); ++j)
        threads.emplace_back(work, std::ref(*backends[j]));
    work(*backends[0]);
    for (std::thread& thread : threads)
        thread.join();

    const size_t failed = runs.size() - succeeded.load() - notStarted.load();
    std::string total = "total: " + std::to_string(runs.size()) + " inputs, " + std::to_string(succeeded.load()) +
                        " created, " + std::to_string(failed) + " failed";
    if (notStarted.load() > 0)
        total += ", " + std::to_string(notStarted.load()) + " not started";
    std::vector<std::string> allWritten;
    for (const std::vector<std::string>& files : written)
        allWritten.insert(allWritten.end(), files.begin(), files.end());
    console.Out(total + "; written: " + tessavo::cli::WrittenCount(allWritten) + '\n');
    return succeeded.load() == runs.size() ? 0 : 1;
}

int Run(int argc, char** argv)
{
    using namespace tessavo;
    std::vector<std::unique_ptr<MediaBackend>> backends;
    backends.push_back(MakeMediaBackend());
    cli::ParsedCommandLine parsed = cli::ParseCommandLine(argc, argv, backends[0]->Codecs());
    if (parsed.runs.empty())
        return parsed.exitCode;

    Console console;
    CatchStopSignals();
    for (const std::string& folder : {parsed.outputFolder, parsed.csvFolder, parsed.reportFolder}) {
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
            !std::filesystem::create_directories(folder, error)) {
            console.Err("tessavo-cli: cannot create the folder '" + folder + "': " + error.message() + '\n');
            return 1;
        }
    }
    // Every input has a row in the index, a report or not.
    std::vector<report::IndexRow> index(parsed.runs.size());
    for (size_t i = 0; i < parsed.runs.size(); ++i) {
        index[i].input = parsed.runs[i].input;
        index[i].written = false;
    }
    int status = 0;
    if (parsed.runs.size() == 1) {
        status = RunInput(std::move(parsed.runs[0]), *backends[0], false, console, &index[0]);
    } else {
        // Each job gets its own backend, made here before any job starts.
        while (backends.size() < static_cast<size_t>(parsed.jobs))
            backends.push_back(MakeMediaBackend());
        status = RunSeveral(std::move(parsed.runs), backends, console, index);
    }
    if (!parsed.reportFolder.empty())
        if (const std::optional<std::string> failure = cli::WriteReportIndex(parsed.reportFolder, index)) {
            console.Err("tessavo-cli: " + *failure + '\n');
            status = 1;
        }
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
