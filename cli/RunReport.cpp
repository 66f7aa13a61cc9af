/*
 * Turns a run's outcome into the command line's English: the line for a failure that stopped the
 * run, warnings for faulty frames, the result with its fault groups, the quality lines, counts of
 * written outputs, and the lines on naming outputs by time. ResultText joins the result, a
 * short-read line, the fault groups that SummariseFaults forms and FaultWords names, and the count
 * of other files left out. QualityNumber is shared by QualityText and the frames log, so both
 * print a quality the same way. FaultIndexes formats the indexes of a fault group here and in the
 * summary.
 */
#include "cli/RunReport.h"

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "cli/CliFields.h"
#include "run/SettingsText.h"

namespace tessavo::cli {

std::string FailureText(const std::exception_ptr& failure)
{
    try {
        // Rethrowing is how the stored exception's type is recovered. The handlers are tried from
        // the top, so a more derived type must stay above any base it derives from.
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

std::string FaultText(const FrameFault& fault)
{
    const ErrorFacts& f = fault.facts;
    switch (fault.state) {
    // Damaged and other-size frames take the library's line plus what became of the frame.
    case FrameState::Damaged: return EnglishLine(f) + "; the frame is left out";
    case FrameState::Concealed:
        // A missing frame index prints as 0, and the reason is added in parentheses only when
        // there is one, e.g. "frame 12 of 'a.ser' is damaged and was repaired by the decoder; it
        // is kept".
        return "frame " + std::to_string(f.frame.value_or(0)) + " of '" + f.file +
               "' is damaged and was repaired by the decoder" + (f.reason.empty() ? "" : " (" + f.reason + ")") +
               "; it is kept";
    case FrameState::OtherSize: return EnglishLine(f) + "; the frame is left out";
    case FrameState::Skipped:
        return "frame " + std::to_string(f.frame.value_or(0)) +
               " is an empty marker of a frame the capture dropped";
    case FrameState::Whole:
    // Whole and End are not faults; they fall through to the plain line below.
    case FrameState::End: break;
    }
    return EnglishLine(f);
}

namespace {

/// What the frames of a fault group are, in the result's lines.
const char* FaultWords(FrameState state)
{
    switch (state) {
    case FrameState::Damaged: return "Damaged frames left out";
    case FrameState::OtherSize: return "Frames of another size left out";
    case FrameState::Concealed: return "Damaged frames repaired by the decoder and kept";
    case FrameState::Skipped: return "Empty markers of frames the capture dropped";
    case FrameState::Whole:
    case FrameState::End: break;
    }
    // Empty for the states that form no fault group.
    return "";
}

}  // namespace

std::string FaultIndexes(const FrameIndexes& group)
{
    std::string text;
    // For example shown {3, 17, 20} with more() 5 gives "3, 17, 20 and 5 more".
    for (const uint32_t index : group.shown)
        text += (text.empty() ? "" : ", ") + std::to_string(index);
    if (group.more() > 0)
        text += " and " + std::to_string(group.more()) + " more";
    return text;
}

std::string QualityNumber(double quality)
{
    std::ostringstream out;
    // Without a fixed or scientific flag this means six significant digits with trailing zeros
    // dropped: 0.1234567 prints "0.123457", 2.5 prints "2.5", and very small values switch to
    // exponent form.
    out << std::setprecision(6) << quality;
    return out.str();
}

std::string QualityText(const QualitySummary& q)
{
    // The first line is always written; it uses "frame" when measured is 1, and the parenthesis
    // tells whether the frames were compared against a reference or measured each alone.
    std::string text = "quality: best " + QualityNumber(q.best) + ", median " + QualityNumber(q.median) +
                       ", worst " + QualityNumber(q.worst) + " of " + std::to_string(q.measured) +
                       (q.measured == 1 ? " frame" : " frames") +
                       (q.againstReference ? " (against a reference made of the best)\n"
                                           : " (each frame alone: too few to make a reference)\n");
    // The second line appears only when frames were chosen by quality, that is, when some frame
    // was kept or left out by it; the cut-off appears only when it is known.
    if (q.keptByQuality + q.leftOutByQuality > 0) {
        text += "kept by quality: " + std::to_string(q.keptByQuality) + " of " + std::to_string(q.measured);
        if (q.cutOff)
            text += ", cut-off " + QualityNumber(*q.cutOff);
        text += q.bestFirst ? ", written best first\n" : ", written in time order\n";
    }
    return text;
}

// Only the name's ending decides, and the match is case-sensitive, so "X.AVI" counts as pictures.
OutputKind KindOfOutput(const std::string& path)
{
    if (path.ends_with(".ser"))
        return OutputKind::Ser;
    if (path.ends_with(".avi"))
        return OutputKind::Avi;
    return OutputKind::Pictures;
}

std::string WrittenCount(const std::vector<std::string>& files)
{
    // The table fixes the order of the text. For example a.avi, b.avi and c.ser give "2 AVIs and 1
    // SER file".
    const struct {
        OutputKind kind;
        const char* one;
        const char* many;
    } kinds[] = {{OutputKind::Avi, "AVI", "AVIs"},
                 {OutputKind::Ser, "SER file", "SER files"},
                 {OutputKind::Pictures, "folder of pictures", "folders of pictures"}};
    std::string text;
    for (const auto& kind : kinds) {
        const auto count = std::count_if(files.begin(), files.end(),
                                         [&](const std::string& file) { return KindOfOutput(file) == kind.kind; });
        if (count > 0)
            text +=
                (text.empty() ? "" : " and ") + std::to_string(count) + ' ' + (count == 1 ? kind.one : kind.many);
    }
    return text.empty() ? "nothing" : text;
}

std::string ResultText(const RunOutcome& outcome)
{
    std::string text;
    switch (outcome.result) {
    case RunResult::OutputWritten: {
        // Only the first file's kind names the result; with no file listed the text is "AVI
        // created".
        const OutputKind kind =
            outcome.filesWritten.empty() ? OutputKind::Avi : KindOfOutput(outcome.filesWritten[0]);
        text = kind == OutputKind::Ser   ? "SER created"
               : kind == OutputKind::Avi ? "AVI created"
                                         : "Pictures created";
        break;
    }
    case RunResult::NothingWritten: text = "AVI not created: no frame was written"; break;
    case RunResult::Error:
        text = "Error";
        if (outcome.writerFailure)
            text += "\n" + EnglishLine(*outcome.writerFailure);
        break;
    case RunResult::Failed: text = "The run stopped: " + FailureText(outcome.failure); break;
    case RunResult::Cancelled: text = "Cancelled"; break;
    }
    // For example "The source promised 500 frames; 480 could be read."
    if (outcome.sourceExhausted)
        text += "\nThe source promised " + std::to_string(outcome.frameCount) + " frames; " +
                std::to_string(outcome.framesProcessed) + " could be read.";
    // Which frames the output lacks, or holds repaired, and why.
    for (const FaultGroup& group : SummariseFaults(outcome.frameFaults))
        text.append("\n").append(FaultWords(group.state)).append(": ").append(FaultIndexes(group)).append(".");
    // The noun follows the count: "1 file that is not…" or "3 files that are not…".
    if (outcome.otherFilesLeftOut > 0)
        text.append("\n")
            .append(std::to_string(outcome.otherFilesLeftOut))
            .append(outcome.otherFilesLeftOut == 1
                        ? " file that is not a PNG, JPEG or FITS image was left out."
                        : " files that are not PNG, JPEG or FITS images were left out.");
    return text;
}

namespace {

const char* TimeSourceWords(TimeSource source)
{
    switch (source) {
    case TimeSource::FrameTimes: return "the mid-time of the first and last frame written";
    case TimeSource::CaptureStart: return "the capture's start in its header";
    case TimeSource::FileTime: return "the input's modification time";
    }
    // Empty for a value outside the enumerators.
    return "";
}

}  // namespace

std::string TimeNameText(const TimeNamedOutputs& named)
{
    // Without a name the input gave no time, so nothing was renamed.
    if (!named.name)
        return "named by time: no, the input gives no time\n";
    // A name with an empty renamed stem is reported as every candidate name being taken.
    if (named.renamed.stem.empty())
        return "named by time: no, every name up to " + named.name->name + "-999 is taken\n";
    // Only the stem's file name is shown, not its folder.
    const std::string stem = std::filesystem::path(named.renamed.stem).filename().string();
    std::string text = "named by time: " + stem + " (UTC, from " + TimeSourceWords(named.name->source) + ")\n";
    // A second line appears when the first-choice name was taken and a free one was used.
    if (named.renamed.freeNamePicked)
        text += "named by time: " + named.name->name + " was taken; the outputs are " + stem + " instead\n";
    return text;
}

std::string RenameFailureText(const TimeNamedOutputs& named)
{
    const RenamedOutputs& renamed = named.renamed;
    // There is no warning when no file failed. There is none either when no stem was picked,
    // because then nothing was renamed and TimeNameText already gives the reason.
    if (renamed.failedFile.empty() || renamed.stem.empty())
        return "";
    // strerror turns the saved error number into the system's reason.
    return "cannot rename '" + renamed.failedFile + "' by time: " + std::strerror(renamed.error) +
           "; it keeps its name";
}

}  // namespace tessavo::cli
