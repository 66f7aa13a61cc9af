#pragma once
/// @file The command line's preview: only the progress, on stderr. A bar
/// redrawn in place while stderr is a terminal; a plain line every few
/// seconds otherwise; nothing when quiet.

#include <chrono>
#include <cstdio>

#include "run/Preview.h"

namespace tessavo::cli {

class TerminalProgress : public Preview {
public:
    TerminalProgress(bool quiet, std::FILE* out = stderr);

    void SetOverlayPen() override {}
    void ShowFrame(const DibView&) override {}
    void DrawCropOverlay(const CropRequest&) override {}
    void ShowColourCrop(const DibView&) override {}
    void ShowPlaneCrop(Plane, const PackedDib&) override {}
    void ShowProgress(uint32_t frameIndex, uint32_t frameCount) override;
    void RefreshWrittenFrame(ChannelMode) override {}
    void RefreshDroppedFrame() override {}

    /// Ends the bar's line, if one is drawn.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* out_;
    bool quiet_;
    bool terminal_;
    bool drawn_ = false;
    Clock::time_point start_{};
    Clock::time_point lastShown_{};
};

}  // namespace tessavo::cli
