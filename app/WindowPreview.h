#pragma once
/// @file The display operations of a run over the window's views: the frame
/// view with its overlay, the crop views and the progress counter. Every view
/// keeps its own copy of what it shows.

#include <QList>
#include <QRgb>

#include <optional>

#include "run/Preview.h"

namespace tessavo {

class TForm1;

class WindowPreview : public Preview {
public:
    explicit WindowPreview(TForm1& form) : form_(form) {}

    void SetOverlayPen() override;
    void ShowFrame(const DibView& frame) override;
    void DrawCropOverlay(const OverlayInput& overlay) override;
    void ShowColourCrop(const PackedDib& crop) override;
    /// Red in Image2, green in Image3, blue in Image4.
    void ShowPlaneCrop(Plane plane, const PackedDib& crop) override;
    void ShowProgress(uint32_t frameIndex, uint32_t frameCount) override;
    void RefreshWrittenFrame(ChannelMode mode) override;
    void RefreshDroppedFrame() override;

    /// The crosses' colour: black until the first SetOverlayPen.
    QRgb penColour() const { return pen_; }

private:
    TForm1& form_;
    QRgb pen_ = qRgb(0, 0, 0);
};

}  // namespace tessavo
