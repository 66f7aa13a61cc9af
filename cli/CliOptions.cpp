/*
 * Turns tessavo-cli's command line into one CliOptions per input, plus the shared folders and job
 * count, or into an exit code alone for help, version, a codec listing or bad usage.
 * ParseCommandLine builds a CLI11 app whose options bind by reference into a template CliOptions,
 * with text fields preset to their defaults and switches to false, then copies that template once
 * per input. With one input the output stem and report path are set directly. With several,
 * PlanSeveralInputs derives each run's stem, frames log and report inside the given folders, and
 * refuses a plan where two runs write one file or an output lands on an input. Resolved makes
 * those comparisons independent of how a path is spelled.
 */
#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "cli/CliFields.h"
#include "cli/CliReport.h"
#include "report/ReportRender.h"
#include "run/OutputPaths.h"
#include "run/SettingsTable.h"

namespace tessavo::cli {
namespace {

// Pads each name to a 12-character column so the lossless/lossy column lines up; a 5-character
// name gets 7 spaces, and a name of 12 or more characters gets one space.
void ListCodecs(const std::vector<CodecInfo>& codecs)
{
    std::cout << "Codecs for --codec (lossless ones keep every pixel):\n";
    for (const CodecInfo& codec : codecs)
        std::cout << "  " << codec.name << std::string(codec.name.size() < 12 ? 12 - codec.name.size() : 1, ' ')
                  << (codec.lossless ? "lossless  " : "lossy     ") << codec.description << '\n';
}

}  // namespace

namespace {

/// A path as the file system resolves it, so that two spellings of one file
/// compare equal.
std::string Resolved(const std::string& path)
{
    std::error_code error;
    // weakly_canonical resolves links and dot segments only for the part of the path that exists,
    // so an output not yet written still resolves. On an error the path is only made absolute and
    // lexically normalized.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    if (error)
        resolved = std::filesystem::absolute(path).lexically_normal();
    // A path ending in a separator, such as "out/", has an empty filename; taking its parent makes
    // "out/" and "out" compare equal.
    if (!resolved.has_filename())
        resolved = resolved.parent_path();
    return resolved.string();
}

std::vector<std::string> OutputFiles(const CliOptions& run)
{
    // The count check guards at(), which throws for a key absent from the map; an absent switch
    // counts as off. texts.at needs the output stem set first, as PlanSeveralInputs does just
    // before calling this.
    const bool perChannel = run.checks.count(Switch::PerChannel) && run.checks.at(Switch::PerChannel);
    return OutputPaths(run.texts.at(Field::OutputStem),
                       perChannel ? ChannelMode::PerChannelMode : ChannelMode::ColourMode, run.codec);
}

// A result that carries only an exit code and no runs.
ParsedCommandLine Exit(int code)
{
    ParsedCommandLine parsed;
    parsed.exitCode = code;
    return parsed;
}

}  // namespace

// Sets each run's output stem, frames log and report in place, and returns a message for the first
// clash it finds, leaving later runs unplanned. nullopt means every file is claimed by exactly one
// input.
std::optional<std::string> PlanSeveralInputs(std::vector<CliOptions>& runs, const std::string& outputFolder,
                                             const std::string& csvFolder, const std::string& reportFolder)
{
    namespace fs = std::filesystem;
    // All inputs are gathered before any output is claimed, so an early run's output is also
    // checked against inputs that appear later in the list.
    std::map<std::string, std::string> inputs;  // resolved path → as given
    for (const CliOptions& run : runs)
        inputs.emplace(Resolved(run.input), run.input);
    std::map<std::string, std::string> written;  // resolved output or log → the input writing it
    // A file is refused when it resolves to an input, or when an earlier claim already holds it;
    // the message names the first claimant.
    const auto claim = [&](const std::string& file, const std::string& input) -> std::optional<std::string> {
        const std::string resolved = Resolved(file);
        if (auto other = inputs.find(resolved); other != inputs.end())
            return "the output '" + file + "' of '" + input + "' would replace the input '" + other->second + "'";
        // emplace leaves an existing entry untouched, so on a duplicate, at points to the first
        // writer.
        auto [at, fresh] = written.emplace(resolved, input);
        if (!fresh)
            return "'" + at->second + "' and '" + input + "' would both write '" + file + "'";
        return std::nullopt;
    };
    for (CliOptions& run : runs) {
        // name is the last component of the default stem. The frames log takes this name even when
        // the output goes into outputFolder.
        const std::string stem = DefaultOutputStem(run.input);
        const std::string name = fs::path(stem).filename().string();
        // With no output folder each stem sits beside its input, so one input given twice yields
        // the same outputs and is reported as a clash.
        run.texts[Field::OutputStem] = outputFolder.empty() ? stem : StemInFolder(run.input, outputFolder);
        run.framesCsv = csvFolder.empty() ? std::string() : (fs::path(csvFolder) / (name + ".csv")).string();
        for (const std::string& file : OutputFiles(run))
            if (auto clash = claim(file, run.input))
                return clash;
        // Outputs are claimed before the logs, so for one run a clash on an output is reported
        // before a clash on a log.
        run.report = reportFolder.empty() ? std::string() : ReportInFolder(reportFolder, run.input);
        // An empty path means no log was asked for; it is not claimed, so runs without one never
        // clash over it.
        for (const std::string* log : {&run.framesCsv, &run.report})
            if (!log->empty())
                if (auto clash = claim(*log, run.input))
                    return clash;
    }
    return std::nullopt;
}

// The options below bind by reference into the texts and checks maps, so those entries must exist
// before parse. std::map keeps references to existing elements valid while later entries are
// inserted.
ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::vector<CodecInfo>& codecs)
{
    CliOptions options;
    std::vector<std::string> inputs;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency returns 0 when the count is unknown; one job is assumed then.
    int jobs = cores > 0 ? cores : 1;
    CLI::App app{"Centres a bright object (a planet) in every frame of a video and writes the\n"
                 "cut-outs as a new AVI, ready for stacking.",
                 "tessavo-cli"};
    app.set_version_flag("--version", "tessavo-cli " TESSAVO_VERSION);
    app.add_option("INPUT", inputs,
                   "a video (AVI, SER, or any other FFmpeg reads: MP4, MOV, MKV …), a single image,\n"
                   "or a folder of PNG/JPEG/FITS images (.png, .jpg, .jpeg, .jpe, .jfif, .fit, .fits,\n"
                   ".fts; other files left out), read in the order a file manager shows them;\n"
                   "several give one run each")
        ->required();
    std::string output;
    app.add_option("-o,--output", output,
                   "output stem; default: INPUT without its extension, plus \"_crop\". With several\n"
                   "inputs, or ending in \"/\", a folder (made if missing) that gets each input's default\n"
                   "stem name")
        ->type_name("STEM");
    // Each field's text is preset to its default, so that capture_default_str shows it in the help
    // and an omitted option keeps it.
    for (const FieldDefault& field : InputFields()) {
        if (field.field == Field::OutputStem)
            continue;  // -o, above
        std::string& text = options.texts[field.field];
        text = std::string(field.defaultText);
        const OptionWords words = WordsOf(field.field);
        app.add_option("--" + std::string(words.option), text, std::string(words.help))
            ->capture_default_str()
            ->type_name(field.value == FieldValue::Integer ? "N" : "X");
    }
    // Each switch becomes a flag writing into its own entry, preset to false so that a switch not
    // given reads as off.
    for (const Switch option : Switches()) {
        if (option == Switch::ImageFolderInput)
            continue;  // the input itself tells a folder from a file
        options.checks[option] = false;
        const OptionWords words = WordsOf(option);
        app.add_flag("--" + std::string(words.option), options.checks[option], std::string(words.help));
    }
    // "quality" becomes the BestFirst switch after parsing; any other accepted word means time
    // order.
    std::string order = "time";
    app.add_option("--order", order, std::string(WordsOf(Switch::BestFirst).help))
        ->check(CLI::IsMember({"time", "quality"}))
        ->capture_default_str()
        ->type_name("ORDER");
    app.add_flag("--no-quality", options.checks[Switch::SkipQuality],
                 std::string(WordsOf(Switch::SkipQuality).help));
    app.add_flag("--name-by-time", options.nameByTime,
                 "name each output YYYY-MM-DD-HHMM_T-INPUTNAME by the capture's mid-time (UTC; T: tenths\n"
                 "of the minute): the first and last written frames' times, else the capture's start,\n"
                 "else the input's modification time; renamed when the run ends, never over a file");
    app.add_option("--codec", options.codec,
                   "output codec; default raw (uncompressed); \"--codec help\" lists them")
        ->type_name("NAME");
    app.add_option("--frames-csv", options.framesCsv,
                   "per-frame log: frame,centerX,centerY,windowSum,marked,dropped,state. With several\n"
                   "inputs, a folder (made if missing) that gets one log per input, named as its\n"
                   "output stem plus \".csv\"")
        ->type_name("FILE");
    app.add_option("--report", options.report,
                   "a picture of the run (track, brightness, quality, best and worst crops) as\n"
                   "PNG, SVG or PDF by the extension. A folder (ending in \"/\"; with several\n"
                   "inputs any name; made if missing) gets one PNG per input, named after it,\n"
                   "and index.html listing them all")
        ->type_name("FILE");
    app.add_option("-j,--jobs", jobs,
                   "with several inputs, how many run at once, each on one thread\n"
                   "(default: the number of cores)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    app.add_flag("-q,--quiet", options.quiet, "no progress, summary only");
    app.footer("Numbers may use a comma or a point as decimal separator.\n"
               "A frame that cannot be decoded is left out with a warning and the run goes on.\n"
               "Exit status: 0 when the output was created, 1 when it was not (error, failure or no\n"
               "frame written), 2 for bad usage. With several inputs, 0 only when every input's\n"
               "output was created; one failed input does not stop the others.");

    // "--codec help" is a request, not a run: it needs no INPUT.
    for (int i = 1; i < argc; ++i)
        if ((i + 1 < argc && std::string(argv[i]) == "--codec" && std::string(argv[i + 1]) == "help") ||
            std::string(argv[i]) == "--codec=help") {
            // This is checked before parse because INPUT is required and parse would otherwise
            // stop with a usage error. Both the "--codec help" and "--codec=help" spellings are
            // accepted.
            ListCodecs(codecs);
            return Exit(0);
        }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, the version or the error and returns CLI11's code; 0 for help
        // or version is passed on, and any other code becomes the usage status 2.
        const int code = app.exit(error);
        return Exit(code == 0 ? 0 : 2);
    }
    options.checks[Switch::BestFirst] = order == "quality";
    // A codec not in the list is a usage error, status 2, caught before any run starts.
    bool known = false;
    for (const CodecInfo& codec : codecs)
        known = known || codec.name == options.codec;
    if (!known) {
        std::cerr << "tessavo-cli: unknown codec \"" << options.codec << "\"; \"--codec help\" lists them\n";
        return Exit(2);
    }
    ParsedCommandLine parsed;
    for (const std::string& input : inputs) {
        // Each run copies the shared options, then gets its own input and its own folder switch.
        CliOptions run = options;
        run.input = input;
        // With one input the throwing overload lets a file system error end the parse. With
        // several, the error_code overload yields false instead.
        if (inputs.size() == 1) {
            run.checks[Switch::ImageFolderInput] = std::filesystem::is_directory(input);
        } else {
            // An input the file system refuses to examine fails its own run
            // (opening it names the reason), not the others.
            std::error_code error;
            run.checks[Switch::ImageFolderInput] = std::filesystem::is_directory(input, error);
        }
        parsed.runs.push_back(std::move(run));
    }
    // With several inputs the report, like the frames log, names a folder.
    const bool reportFolder =
        !options.report.empty() && (parsed.runs.size() > 1 || IsReportFolder(options.report));
    // A report path that is neither a folder nor a .png, .svg or .pdf file is a usage error. With
    // several inputs, any report name counts as a folder.
    if (!options.report.empty() && !reportFolder && !report::FormatOf(options.report)) {
        std::cerr << "tessavo-cli: --report '" << options.report
                  << "': give a .png, .svg or .pdf file, or a folder ending in \"/\"\n";
        return Exit(2);
    }
    if (reportFolder)
        parsed.reportFolder = options.report;
    if (parsed.runs.size() == 1) {
        CliOptions& run = parsed.runs[0];
        // A stem ending in "/" names a folder, as with several inputs: the
        // output takes the input's default name there, not the name ".avi".
        if (output.ends_with('/'))
            parsed.outputFolder = output;
        // An empty output takes the input's default stem; a trailing "/" puts that default name in
        // the folder; anything else is used as given, so "-o jup" gives the stem "jup".
        run.texts[Field::OutputStem] = output.empty()          ? DefaultOutputStem(run.input)
                                       : output.ends_with('/') ? StemInFolder(run.input, output)
                                                               : output;
        // A single run's report in a folder is named after its input, as PlanSeveralInputs names
        // the reports of several runs.
        if (reportFolder)
            run.report = ReportInFolder(options.report, run.input);
    } else if (auto clash = PlanSeveralInputs(parsed.runs, output, options.framesCsv, parsed.reportFolder)) {
        // A clash between runs stops the whole command before any run starts, with usage status 2.
        std::cerr << "tessavo-cli: " << *clash << '\n';
        return Exit(2);
    } else {
        // The folders are kept in the result; PlanSeveralInputs has already placed each run's
        // files inside them.
        parsed.outputFolder = output;
        parsed.csvFolder = options.framesCsv;
    }
    // There are never more jobs than runs; 8 cores and 3 inputs give 3 jobs.
    parsed.jobs = std::min(jobs, static_cast<int>(parsed.runs.size()));
    return parsed;
}

}  // namespace tessavo::cli
