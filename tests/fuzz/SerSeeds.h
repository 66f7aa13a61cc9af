#pragma once
// The seeds of fuzz-ser-reader (SerSeeds.cpp), written by fuzz-seeds.

#include <filesystem>

namespace tessavo::fuzz {

/// Makes `dir` and writes small SER captures into `dir`: every colour ID read, 8 and 16
/// bits in both byte orders, with and without a trailer, cut short, a header
/// that counts too few (with and without a trailer after the frames), and
/// a trailer whose times go back.
void SerSeeds(const std::filesystem::path& dir);

}  // namespace tessavo::fuzz
