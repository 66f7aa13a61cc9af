#pragma once
/// @file A PNG file's structure and its picture's samples, read by our own
/// code: the chunks checked against their CRCs, the image data inflated by
/// libdeflate in one call (its Adler-32 checked) and unfiltered. Only the
/// layouts the fast decoder serves are read: 8 and 16-bit samples.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessavo {

/// What a PNG's chunks say about its picture, read up to and including IEND.
struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;    ///< 8 or 16
    uint8_t colourType = 0;  ///< 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::vector<uint8_t> palette;                           ///< PLTE's R G B triples, palette pictures only
    bool transparency = false;                              ///< a tRNS chunk before the image data
    bool iccProfile = false;                                ///< an iCCP chunk before the image data
    std::optional<uint32_t> gamma;                          ///< gAMA's value × 100000, when before the image data
    std::optional<std::array<uint8_t, 3>> significantBits;  ///< sBIT: grey's once, or R G B
    /// Every chunk after the image data well formed up to IEND.
    bool wellEnded = false;
    /// The image data: the IDAT chunks' contents, in order.
    std::vector<std::pair<size_t, size_t>> imageData;  ///< offset into the file, length

    /// Samples per pixel: 1 grey or palette, 2 grey and alpha, 3 RGB, 4 RGBA.
    uint32_t channels() const;
    /// Bytes of one pixel (at least one).
    uint32_t pixelBytes() const { return channels() * bitDepth / 8; }
    /// Bytes of one row of samples.
    size_t rowBytes() const { return size_t(width) * pixelBytes(); }
};

/// Reads the chunks of the PNG in `data` from its signature to IEND. Returns
/// nullopt unless the file is well formed up to the end of its image data
/// as every PNG reader takes it: IHDR first and valid, of 8 or 16-bit
/// samples, width and height at most 1 000 000 (libpng's limits), every
/// chunk's type four letters and its CRC right, no unknown critical chunk,
/// PLTE once before the image data (and present for palette pictures, at
/// most 256 entries), one or more IDAT chunks one after another. Chunks of
/// other kinds are checked and passed over. What follows the image data
/// (more chunks, IEND) decides `wellEnded` only: a file cut off or damaged
/// there is still read up to its image data.
std::optional<PngLayout> ReadPngLayout(const uint8_t* data, size_t size);

/// The picture's samples, rows top first, each `PngLayout::rowBytes()` long
/// at `stride` bytes from the one before; 16-bit samples big-endian, as the
/// file has them. Valid until the next call on the same thread.
struct PngSamples {
    const uint8_t* rows = nullptr;
    size_t stride = 0;
};

/// Inflates the image data of `layout` (read from `data`) in one call to
/// libdeflate into a buffer of the size the picture needs, checking the
/// zlib stream's Adler-32, then unfilters its rows (None, Sub, Up, Average,
/// Paeth) and gathers the seven passes of an interlaced picture. Returns
/// nullopt when the stream is damaged, gives more or fewer bytes than the
/// picture needs, does not end exactly at the end of the image data, uses a
/// filter type beyond 4, or the memory cannot be had. The buffers belong to
/// the calling thread and are reused from file to file.
std::optional<PngSamples> InflatePngSamples(const PngLayout& layout, const uint8_t* data);

}  // namespace tessavo
