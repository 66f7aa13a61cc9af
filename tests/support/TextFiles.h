#pragma once
/// @file Reading the texts the project's programs leave behind: their
/// outputs, logs and CSV files.

#include <filesystem>
#include <string>
#include <vector>

namespace tessavo::test {

/// A file's bytes as they are; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

/// A text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

/// The cells of one line, split at `separator`.
std::vector<std::string> Split(const std::string& line, char separator);

/// The rows of a CSV file, its header line left out, each split at commas.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path);

}  // namespace tessavo::test
