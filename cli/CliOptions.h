#pragma once
/// @file The command line of tessavo-cli, turned into the texts of the run's
/// fields so that it goes through the same settings code as the window.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/MediaBackend.h"
#include "run/RunControls.h"

namespace tessavo::cli {

struct CliOptions {
    std::string input;                   ///< a video file, a picture, or a folder of pictures
    std::map<Field, std::string> texts;  ///< as typed; OutputStem from -o or INPUT
    std::map<Switch, bool> checks;
    std::string codec = "raw";
    std::string framesCsv;
    std::string report;  ///< the run report's file (.png, .svg or .pdf); empty: none
    bool quiet = false;
    /// Rename the outputs by the capture's time when the run ends.
    bool nameByTime = false;
};

/// Either the runs to make, one per INPUT in the order given, each with its
/// own input, output stem and frames log; or an exit code (0 after --help,
/// --version or --codec help; 2 for bad usage, with the message already on
/// stderr).
struct ParsedCommandLine {
    std::vector<CliOptions> runs;
    int jobs = 1;  ///< inputs run at once, at most runs.size()
    /// With several inputs: the folders -o and --frames-csv name, to be made
    /// if missing; empty when not given.
    std::string outputFolder;
    std::string csvFolder;
    /// The folder --report names (several inputs, or one given a folder):
    /// each input's report and index.html go there; empty when not given.
    std::string reportFolder;
    int exitCode = 0;
};

ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::vector<CodecInfo>& codecs);

/// The runs for several inputs: each output stem is StemInFolder (its
/// default stem's name in FOLDER) when `outputFolder` is given, the default
/// stem otherwise; each frames log FOLDER/<that name>.csv when `csvFolder` is
/// given, each report as ReportInFolder (CliReport.h) names it when
/// `reportFolder` is. Returns
/// a message naming the files instead when two inputs would write the same
/// output, or one input's output would replace another input.
std::optional<std::string> PlanSeveralInputs(std::vector<CliOptions>& runs, const std::string& outputFolder,
                                             const std::string& csvFolder, const std::string& reportFolder = {});

}  // namespace tessavo::cli
