#pragma once
/// @file Asking the processor for bytes before a scan reads them.
///
/// A frame read in place from a mapped capture is in memory, not in the
/// processor's caches, and a scan that reads part of each row (a search
/// window) waits for every cache line it starts: the hardware's own
/// prefetchers follow whole rows, not a few hundred bytes of each. A scan
/// asks for the rows it reads next while it reads the current one, so that
/// their lines arrive meanwhile. A prefetch never faults and changes no
/// result: a page not yet mapped is skipped, and read when the scan gets
/// there, as without the prefetch.

#include <cstddef>
#include <cstdint>

namespace tessavo {

/// Asks for the cache lines of [begin, begin + bytes), for reading.
inline void PrefetchBytes(const uint8_t* begin, size_t bytes)
{
    if (bytes == 0)
        return;
    // Every line of the range holds one of these addresses: one each 64
    // bytes from the first, and the last byte.
    const auto ask = [](const uint8_t* at) {
#if defined(__x86_64__) && defined(__GNUC__)
        // An asm statement, not __builtin_prefetch: GCC may drop a loop that
        // only prefetches as one without effects.
        asm volatile("prefetcht0 %0" : : "m"(*at));
#else
        __builtin_prefetch(at);
#endif
    };
    for (size_t at = 0; at < bytes; at += 64)
        ask(begin + at);
    ask(begin + bytes - 1);
}

}  // namespace tessavo
