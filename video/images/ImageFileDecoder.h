#pragma once
/// @file One image file, PNG, JPEG or FITS by its signature, read and
/// decoded to a bottom-up frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/PackedDib.h"
#include "video/images/JpegDecoder.h"

namespace tessavo {

/// Reads and decodes image files one after the other; one per thread.
class ImageFileDecoder {
public:
    /// Throws RunError when the JPEG decoder cannot start.
    ImageFileDecoder() = default;

    /// Decodes the file at `path`, frame `index` of its run, into `frame`
    /// (replaced unless it already has the picture's size). Throws RunError
    /// naming the frame, the file and the reason (the system's, or the
    /// decoder's own message) when the file cannot be read, is neither PNG
    /// nor JPEG nor FITS, or cannot be decoded. Returns the time the picture
    /// was taken (CaptureFacts' ticks, UTC) where it says so: a FITS file's
    /// DATE-OBS (DecodeFits).
    std::optional<int64_t> decode(uint32_t index, const std::string& path, PackedDib& frame);

    /// Decodes the `size` bytes at `data`, a PNG, JPEG or FITS file already in
    /// memory, as the path entry decodes the file's bytes; `name` stands for
    /// the file in messages. Throws RunError naming the frame, the name and
    /// the decoder's message.
    std::optional<int64_t> decode(uint32_t index, const std::string& name, const uint8_t* data, size_t size,
                                  PackedDib& frame);

private:
    JpegDecoder jpeg_;
    std::vector<uint8_t> file_;  ///< the file's bytes, reused from file to file
};

}  // namespace tessavo
