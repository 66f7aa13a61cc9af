#include "app/WindowPreview.h"

#include "app/DibImage.h"
#include "app/Overlay.h"
#include "app/TForm1.h"

namespace tessavo {
namespace {

constexpr QRgb kWhite = 0xffffffffu;

}  // namespace

void WindowPreview::SetOverlayPen()
{
    pen_ = kWhite;
}

void WindowPreview::ShowFrame(const DibView& frame)
{
    QImage picture = ColourImageFromDib(frame);
    if (picture.isNull()) {
        // Nothing to show for this frame; the view keeps its place and size.
        form_.Image1->picture() = QImage();
        return;
    }
    form_.Image1->setPicture(picture);
}

void WindowPreview::DrawCropOverlay(const OverlayInput& overlay)
{
    QImage& picture = form_.Image1->picture();
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    // The brush that frames the window is the view's default white one.
    tessavo::DrawCropOverlay(picture, overlay, pen_, kWhite);
}

void WindowPreview::ShowColourCrop(const PackedDib& crop)
{
    form_.Image2->setPicture(crop.empty() ? QImage() : ColourImageFromDib(crop.view()));
}

void WindowPreview::ShowPlaneCrop(Plane plane, const PackedDib& crop)
{
    ImageControl* control = plane == Plane::Red     ? form_.Image2
                            : plane == Plane::Green ? form_.Image3
                                                    : form_.Image4;
    control->setPicture(PlaneImageFromDib(crop));
}

void WindowPreview::ShowProgress(uint32_t frameIndex, uint32_t frameCount)
{
    // frameIndex + 1 in 64 bits: the last index of a 2^32-frame count still
    // prints as a plain count.
    TForm1::SetCaption(form_.Label5, QString::number(uint64_t{frameIndex} + 1) + QStringLiteral(" из ") +
                                          QString::number(frameCount));
}

void WindowPreview::RefreshWrittenFrame(ChannelMode mode)
{
    form_.Image1->repaint();
    form_.Image2->repaint();
    if (mode == ChannelMode::PerChannelMode) {
        form_.Image3->repaint();
        form_.Image4->repaint();
    }
    form_.Label5->repaint();
}

void WindowPreview::RefreshDroppedFrame()
{
    form_.Image1->repaint();
}

}  // namespace tessavo
