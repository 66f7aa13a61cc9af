#pragma once
/// @file Running the project's programs from the tests, and reading what they
/// leave behind.

#include <filesystem>
#include <string>
#include <vector>

namespace tessavo::test {

struct CommandResult {
    int exitCode = -1;  ///< -1 when the command did not exit by itself
    std::string out;    ///< standard output
    std::string err;    ///< standard error
};

/// `text` as one word for sh: single-quoted, a quote inside it escaped.
std::string Quote(const std::string& text);

/// Runs `command` through sh and waits for it; both outputs captured.
CommandResult RunCommand(const std::string& command);

/// A file's bytes as they are; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

/// A text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

/// The cells of one line, split at `separator`.
std::vector<std::string> Split(const std::string& line, char separator);

/// The rows of a CSV file, its header line left out, each split at commas.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path);

}  // namespace tessavo::test
