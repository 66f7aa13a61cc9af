/*
 * Packs one frame's crop blocks into a single spool record in their order, and splits a record
 * back into blocks in the same order. Restore's blocks must therefore match the kept ones in
 * count, order and size. record_ is a buffer both methods reuse.
 */
#include "run/CropStore.h"

#include <algorithm>
#include <stdexcept>

namespace tessavo {

CropStore::CropStore(std::unique_ptr<FrameSpool> spool) : spool_(std::move(spool)) {}

void CropStore::Keep(const std::vector<PackedDib>& crops)
{
    record_.clear();
    for (const PackedDib& crop : crops)
        record_.insert(record_.end(), crop.data(), crop.data() + crop.size());
    spool_->Append(record_);
}

void CropStore::Restore(uint64_t ordinal, std::vector<PackedDib>& crops)
{
    size_t size = 0;
    for (const PackedDib& crop : crops)
        size += crop.size();
    // The record's length is taken as the sum of the given blocks' sizes.
    record_.resize(size);
    spool_->Read(ordinal, record_);
    size_t at = 0;
    for (PackedDib& crop : crops) {
        std::copy_n(record_.begin() + static_cast<std::ptrdiff_t>(at), crop.size(), crop.data());
        at += crop.size();
    }
}

}  // namespace tessavo
