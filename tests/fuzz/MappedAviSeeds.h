#pragma once
// The seeds of fuzz-mapped-avi, written by fuzz-seeds (MakeSeeds.cpp).

#include <filesystem>

namespace tessavo::fuzz {

/// Writes into `dir` small uncompressed AVIs of every layout the mapped
/// reader serves (24- and 32-bit, bottom-up and top-down; 8-bit grey, with a
/// colour palette, a short palette and a palette change; grey named by a
/// FourCC; idx1 with offsets from "movi" or from the file's start; OpenDML
/// indexes), each made byte by byte. Throws std::runtime_error when a file
/// cannot be written.
void MappedAviSeeds(const std::filesystem::path& dir);

}  // namespace tessavo::fuzz
