#pragma once
/// @file One image file, PNG or JPEG by its signature, read and decoded to a
/// 24-bit bottom-up frame.

#include <cstddef>
#include <cstdint>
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
    /// nor JPEG, or cannot be decoded.
    void decode(uint32_t index, const std::string& path, PackedDib& frame);

    /// Decodes the `size` bytes at `data`, a PNG or JPEG file already in
    /// memory, as the path entry decodes the file's bytes; `name` stands for
    /// the file in messages. Throws RunError naming the frame, the name and
    /// the decoder's message.
    void decode(uint32_t index, const std::string& name, const uint8_t* data, size_t size, PackedDib& frame);

private:
    JpegDecoder jpeg_;
    std::vector<uint8_t> file_;  ///< the file's bytes, reused from file to file
};

}  // namespace tessavo
