#pragma once
/// @file One picture as a FITS file (cfitsio), written and read.
///
/// Pictures are stored top row first, as the frames of SER files are, and
/// say so with ROWORDER = 'TOP-DOWN'; a file without that keyword is read
/// as the FITS standard stores images, its first row the bottom one.
/// BAYERPAT names the colours of the first two stored rows' first two
/// pixels (after XBAYROFF/YBAYROFF pixels), in the order they are stored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "frame/PackedDib.h"

namespace tessavo {

/// Writes `frame` (any layout) to a new FITS file at `path`, taken literally
/// (no cfitsio file-name syntax; a file already there is an error): 8-bit
/// samples as BITPIX 8, 16-bit ones as BITPIX 16 with BZERO 32768, the
/// samples as they are (the significant bits unchanged); grey and mosaic
/// frames as one plane (a mosaic with BAYERPAT, XBAYROFF = YBAYROFF = 0),
/// colour as a cube of three planes, red, green, blue. `time` (CaptureFacts'
/// ticks, UTC) becomes DATE-OBS; without it none is written, nor EXPTIME
/// ever. Returns empty on success, else cfitsio's reason; a file left
/// behind by a failure is the caller's to remove.
std::string WriteFitsPicture(const std::string& path, const PackedDib& frame, std::optional<int64_t> time);

/// What DecodeFits found beside the picture.
struct FitsFacts {
    std::optional<int64_t> time;  ///< DATE-OBS as ticks, when it reads as a date
};

/// Decodes the FITS file of `size` bytes at `data` (its primary image) into
/// `frame`, upright: a plane (or a cube of one) as grey, or as a mosaic
/// when BAYERPAT names one; a cube of three planes as colour (red, green,
/// blue). BITPIX 8 without scaling gives 8-bit samples; BITPIX 16 with
/// BZERO 0 or 32768 and BSCALE 1 gives 16-bit samples (below 0 read as 0);
/// every other kind (32-bit integers, 32- and 64-bit floats, any other
/// BZERO/BSCALE) is mapped linearly from its range to 0 … 65535: DATAMIN …
/// DATAMAX when both are given, else the picture's least and greatest
/// values (NaN as the least). `frame` is replaced unless it already has the
/// picture's size and bit count. Sizes are checked against the file's
/// length before any memory is asked for. Throws RunError (DecodeFrame)
/// with cfitsio's or our reason; NoMemory when the frame cannot be had.
FitsFacts DecodeFits(const uint8_t* data, size_t size, PackedDib& frame);

/// True when `data` begins as a FITS file does ("SIMPLE  =").
bool LooksLikeFits(const uint8_t* data, size_t size);

}  // namespace tessavo
