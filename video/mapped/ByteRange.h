#pragma once
/// @file A span of a capture file's bytes.

#include <cstdint>

namespace tessavo {

/// `size` bytes of a capture file from offset `at`.
struct ByteRange {
    uint64_t at = 0;
    uint64_t size = 0;
    uint64_t end() const { return at + size; }
};

}  // namespace tessavo
