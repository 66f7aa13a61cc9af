#pragma once
/// @file Where a run keeps what it needs again after its first pass (the
/// planes it measures quality on, and the crops of a run that writes only
/// once it has chosen), so that its memory stays the same whatever the
/// capture's length.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tessavo {

/// Records of one size, appended in order and read back in any order. The
/// media backend's spool is a temporary file that vanishes when the spool
/// does; MemorySpool keeps them in memory, for tests and short runs.
class FrameSpool {
public:
    virtual ~FrameSpool() = default;

    /// Appends a record of `record.size()` bytes, the same for every record of
    /// the spool. Throws RunError (ErrorKind::TemporaryFile, with the folder
    /// and the system's reason) when it cannot be stored.
    virtual void Append(std::span<const uint8_t> record) = 0;

    /// Reads record `ordinal` (0-based, < count()) into `into`, which has the
    /// record's size. Threads may read at once while nothing is appended.
    /// Throws RunError (ErrorKind::TemporaryFile) when it cannot be read
    /// back.
    virtual void Read(uint64_t ordinal, std::span<uint8_t> into) const = 0;

    virtual uint64_t count() const = 0;
};

/// Keeps the records in memory.
class MemorySpool final : public FrameSpool {
public:
    void Append(std::span<const uint8_t> record) override;
    void Read(uint64_t ordinal, std::span<uint8_t> into) const override;
    uint64_t count() const override { return recordSize_ ? bytes_.size() / recordSize_ : 0; }

private:
    std::vector<uint8_t> bytes_;
    size_t recordSize_ = 0;
};

}  // namespace tessavo
