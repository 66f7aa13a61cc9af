#pragma once
/// @file The run's spool on disk: a file with no name in the output's
/// folder, gone when the spool is closed or the process ends, however it
/// ends.

#include <string>

#include "run/FrameSpool.h"

namespace tessavo {

class TempFileSpool final : public FrameSpool {
public:
    /// Makes the file in `folder` (where the outputs go, which has room for
    /// them): unnamed where the file system allows (O_TMPFILE), else named
    /// and unlinked at once. Throws RunError (ErrorKind::TemporaryFile) naming
    /// the folder and the system's reason when it cannot be made.
    explicit TempFileSpool(std::string folder);
    ~TempFileSpool() override;
    TempFileSpool(const TempFileSpool&) = delete;
    TempFileSpool& operator=(const TempFileSpool&) = delete;

    void Append(std::span<const uint8_t> record) override;
    void Read(uint64_t ordinal, std::span<uint8_t> into) const override;
    uint64_t count() const override { return count_; }

private:
    [[noreturn]] void Fail(int error) const;

    std::string folder_;
    int fd_ = -1;
    size_t recordSize_ = 0;
    uint64_t count_ = 0;
};

}  // namespace tessavo
