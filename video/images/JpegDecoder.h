#pragma once
/// @file JPEG files to 24-bit bottom-up frames, through TurboJPEG.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/PackedDib.h"

namespace tessavo {

/// One TurboJPEG decompressor, reused for every file.
class JpegDecoder {
public:
    /// Throws RunError when TurboJPEG cannot start.
    JpegDecoder();

    /// Decodes the JPEG in `data` (grey, colour, CMYK or YCCK, baseline or
    /// progressive)
    /// into `frame` as 24-bit bottom-up BGR at its own size, replacing
    /// `frame` with AllocPackedDib(width, height, 24) unless it already has
    /// that size. Throws RunError with TurboJPEG's message (the caller adds
    /// the file). Warnings (a damaged tail) leave what could be decoded,
    /// every pixel written; an error that stops the decoder after a warning
    /// throws like any other.
    void decode(const uint8_t* data, size_t size, PackedDib& frame);

private:
    struct HandleFree {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, HandleFree> handle_;
    std::vector<uint8_t> cmyk_;  ///< a CMYK or YCCK picture before it becomes BGR
};

}  // namespace tessavo
