#pragma once
// The seeds of fuzz-fits-reader (FitsSeeds.cpp), written by fuzz-seeds.

#include <filesystem>

namespace tessavo::fuzz {

/// Makes `dir` and writes small FITS pictures into `dir`: the project's own (8- and 16-bit
/// grey, a mosaic, a colour cube, with DATE-OBS) and headers written card by
/// card for the kinds it never writes (32-bit integers, floats with and
/// without DATAMIN/DATAMAX, BSCALE, rows stored bottom first, a Bayer offset).
void FitsSeeds(const std::filesystem::path& dir);

}  // namespace tessavo::fuzz
