/*
 * Keeps a memory spool's records end to end in one byte vector, so record n starts n record sizes
 * in.
 */
#include "run/FrameSpool.h"

#include <algorithm>
#include <stdexcept>

namespace tessavo {

void MemorySpool::Append(std::span<const uint8_t> record)
{
    // Only an append to an empty vector fixes the size that every later record must match.
    if (bytes_.empty())
        recordSize_ = record.size();
    if (record.size() != recordSize_)
        throw std::logic_error("a spool's records all have one size");
    bytes_.insert(bytes_.end(), record.begin(), record.end());
}

void MemorySpool::Read(uint64_t ordinal, std::span<uint8_t> into) const
{
    if (ordinal >= count() || into.size() != recordSize_)
        throw std::logic_error("no such record in the spool");
    // For 100-byte records, record 2 is bytes 200 to 299.
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(ordinal * recordSize_);
    std::copy(first, first + static_cast<std::ptrdiff_t>(recordSize_), into.begin());
}

}  // namespace tessavo
