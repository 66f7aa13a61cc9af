#pragma once
/// @file The crops of a run that writes only once it has chosen its frames
/// by quality, kept in a spool until then.

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/PackedDib.h"
#include "run/FrameSpool.h"

namespace tessavo {

class CropStore {
public:
    explicit CropStore(std::unique_ptr<FrameSpool> spool);

    /// Keeps one frame's crops (one, or three per channel), each block whole:
    /// header, colour table and pixels. Every frame's crops have the sizes
    /// of the first's. Throws RunError when the spool cannot keep them.
    void Keep(const std::vector<PackedDib>& crops);

    /// Puts the crops of record `ordinal` (0-based, in the order kept) back
    /// into `crops`, which hold blocks of the kept sizes and layouts (the
    /// run's crop blocks after its last cut). Throws RunError when the spool
    /// cannot give them back.
    void Restore(uint64_t ordinal, std::vector<PackedDib>& crops);

private:
    std::unique_ptr<FrameSpool> spool_;
    std::vector<uint8_t> record_;
};

}  // namespace tessavo
