/*
 * Supplies the command line's side of the run report: the English words of the report and of the
 * index page, the settings that differ from the defaults spelled as options, the report's file
 * name inside a folder of reports, and the writing of a report or an index. The two write
 * functions turn the report library's failures into English messages that name the file, and they
 * return nothing when writing succeeds.
 */
#include "cli/CliReport.h"

#include <filesystem>
#include <fstream>

#include "cli/CliFields.h"
#include "report/ReportRender.h"
#include "report/SettingsChanges.h"
#include "run/OutputPaths.h"

namespace tessavo::cli {

report::ReportWords ReportWordsInEnglish()
{
    report::ReportWords w;
    w.title = "Run report";
    w.input = "input";
    w.frameSize = "frame size";
    w.pixels = "pixels";
    w.colour = "colour";
    w.mono = "mono";
    w.mosaic = "Bayer mosaic";
    w.bits = "bits";
    w.frames = "frames";
    w.kept = "kept";
    w.droppedOnFall = "dropped on a fall";
    w.droppedOutOfBounds = "dropped out of bounds";
    w.leftOutByQuality = "left out by quality";
    w.damaged = "damaged or missing";
    w.runTime = "run time";
    w.seconds = "s";
    w.settings = "settings";
    w.defaults = "all defaults";
    w.written = "written";
    w.framesInFile = "frames";
    w.frameAxis = "frame index";
    w.timeAxis = "time since the first frame";
    w.pixelsUnit = "px";
    w.trackTitle = "Centre of the planet, relative to its median";
    w.offsetAxis = "offset";
    w.x = "x";
    w.y = "y (up)";
    w.wholeFrameSearch = "whole-frame search";
    w.sumTitle = "Brightness in the window";
    w.sumAxis = "window sum";
    w.dropThreshold = "fall threshold";
    w.marked = "marked, kept";
    w.qualityTitle = "Quality per frame";
    w.qualityAxis = "quality";
    w.cutOff = "--best cut-off";
    w.histogramTitle = "Quality histogram";
    w.countAxis = "frames";
    w.cropsTitle = "Crops";
    w.best = "best";
    w.median = "median";
    w.worst = "worst";
    w.first = "first kept";
    w.middle = "middle kept";
    w.last = "last kept";
    w.frame = "frame";
    w.noCrops = "no frame was kept";
    return w;
}

report::IndexWords IndexWordsInEnglish()
{
    // The words are positional, so their order must follow the order of IndexWords' members.
    return {"Run reports", "input", "best crop", "frames kept", "quality median", "report", "\u2013"};
}

std::vector<std::pair<std::string, std::string>> ChangedOptions(const CliOptions& options)
{
    std::vector<std::pair<std::string, std::string>> changed;
    // The value shown is the text as typed; at() throws std::out_of_range if ChangedFields names a
    // field that texts lacks.
    for (Field field : report::ChangedFields(options.texts))
        changed.emplace_back("--" + std::string(WordsOf(field).option), options.texts.at(field));
    for (Switch option : report::SwitchesOn(options.checks)) {
        // The image-folder switch is left out, so a folder input does not show up as a changed
        // setting.
        if (option == Switch::ImageFolderInput)
            continue;  // the input tells it, not an option
        // BestFirst is named the way the command line sets it, as "--order quality"; every other
        // switch becomes its bare option with an empty value.
        if (option == Switch::BestFirst)
            changed.emplace_back("--order", "quality");
        else
            changed.emplace_back("--" + std::string(WordsOf(option).option), "");
    }
    // "raw" is CliOptions' default codec, so only another codec counts as changed.
    if (options.codec != "raw")
        changed.emplace_back("--codec", options.codec);
    return changed;
}

bool IsReportFolder(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as no folder instead of
    // throwing. An empty path is never a folder, and a trailing '/' counts even when the folder
    // does not exist yet.
    return !path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, error));
}

std::string ReportInFolder(const std::string& folder, const std::string& input)
{
    // Only the stem's last component is used, so the report lands in FOLDER whatever folder the
    // stem's path names.
    std::string name = std::filesystem::path(DefaultOutputStem(input)).filename().string();
    const std::string suffix = "_crop";
    // For example a stem named "jupiter_crop" gives FOLDER/jupiter_report.png. A name that is
    // exactly "_crop" keeps it, because the name must be longer than the suffix.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return (std::filesystem::path(folder) / (name + "_report.png")).string();
}

std::optional<std::string> WriteReportFile(const std::string& path, const report::ReportFacts& facts)
{
    const std::optional<report::WriteFailure> failure = report::WriteReport(path, facts);
    if (!failure)
        return std::nullopt;
    // Only an unknown format has a message of its own; every other failure reads as "cannot
    // write".
    if (*failure == report::WriteFailure::UnknownFormat)
        return "the report '" + path + "' is not a .png, .svg or .pdf file";
    return "cannot write the report '" + path + "'";
}

std::optional<std::string> WriteReportIndex(const std::string& folder, const std::vector<report::IndexRow>& rows)
{
    const std::filesystem::path page = std::filesystem::path(folder) / "index.html";
    // The rows are copied so that the caller's rows keep their full paths. Each link keeps only
    // its file name, which resolves because the reports are named inside the same folder as
    // index.html.
    std::vector<report::IndexRow> relative = rows;
    for (report::IndexRow& row : relative)
        row.reportFile = std::filesystem::path(row.reportFile).filename().string();
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << report::IndexPage(relative, IndexWordsInEnglish());
    out.close();
    // The check comes after close() so that a failure to open, write or flush the page is caught
    // as well.
    if (!out)
        return "cannot write the index '" + page.string() + "'";
    return std::nullopt;
}

}  // namespace tessavo::cli
