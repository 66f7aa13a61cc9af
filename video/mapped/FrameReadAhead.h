#pragma once
/// @file A run's read-ahead hints (FrameSource::willRead) turned into the
/// byte ranges of a mapped capture's frames, each asked for once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "run/FrameSource.h"
#include "video/mapped/MappedCapture.h"

namespace tessavo {

/// The frames of one capture: `height` rows of `stride` bytes each, stored
/// bottom row first, or top row first when `topDown`.
///
/// Rows a hint repeats for a frame are not asked for again: a frame's rows
/// are asked for as the hints name them, and a later hint for the same frame
/// asks only for the rows it adds (the centre moved). The frames remembered
/// are the last kRemembered; hints cover fewer.
class FrameReadAhead {
public:
    /// Where frame `index`'s first stored byte lies in the file, or nullopt
    /// for a frame the capture does not hold whole.
    using FrameAt = std::function<std::optional<uint64_t>(uint32_t index)>;

    FrameReadAhead(int32_t height, size_t stride, bool topDown)
        : height_(height), stride_(stride), topDown_(topDown)
    {}

    /// Where the byte ranges go: MappedCapture::expect.
    using Expect = std::function<void(ByteRange)>;

    /// Gives `expect` the bytes of `hint`'s rows, clipped to the frame, of
    /// each of its frames that frameAt places, up to the first it does not:
    /// one range per frame, or up to two (below and above) for rows added to
    /// a frame's earlier hint.
    void give(const ReadHint& hint, const FrameAt& frameAt, const Expect& expect);

private:
    static constexpr uint32_t kRemembered = 16;
    struct Given {
        std::optional<uint32_t> frame;
        int32_t firstRow = 0;
        int32_t endRow = 0;
    };
    void expectRows(const Expect& expect, uint64_t frameAt, int32_t firstRow, int32_t endRow) const;

    int32_t height_;
    size_t stride_;
    bool topDown_;
    std::array<Given, kRemembered> given_{};
};

}  // namespace tessavo
