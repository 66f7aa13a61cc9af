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
    std::string input;                ///< an AVI file or a folder of images
    std::map<Field, std::string> texts;  ///< as typed; OutputStem from -o or INPUT
    std::map<Switch, bool> checks;
    std::string codec = "raw";
    std::string framesCsv;
    bool quiet = false;
};

/// Either options to run with, or an exit code (0 after --help, --version or
/// --codec help; 2 for bad usage, with the message already on stderr).
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exitCode = 0;
};

ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::vector<CodecInfo>& codecs);

/// INPUT without its extension (or trailing slash), plus "_crop".
std::string DefaultOutputStem(const std::string& input);

}  // namespace tessavo::cli
