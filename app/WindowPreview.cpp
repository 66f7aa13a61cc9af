/*
 * Implements the run-thread half of the preview. The Show and Draw calls only keep views and
 * pointers into the frame step's buffers. Refresh turns them into QImages, clears what was noted
 * and stores the result in handed_ under mutex_. Present, on the window's thread, swaps handed_
 * for an empty one, scales and overlays the frame, puts the crops on Image2 to Image4 and passes
 * the progress to Label5 and ShowRunProgress. It then sets frameWanted_ and cropsWanted_, so the
 * next Refresh copies again. Between two Presents only the first refresh, or the run's last frame,
 * pays for the copy.
 */
#include "app/WindowPreview.h"

#include <utility>

#include "app/DibImage.h"
#include "app/Overlay.h"
#include "app/TForm1.h"
#include "app/Words.h"
#include "frame/RunError.h"

namespace tessavo {
namespace {

constexpr QRgb kWhite = 0xffffffffu;

}  // namespace

void WindowPreview::SetOverlayPen() { pen_ = kWhite; }

void WindowPreview::ShowFrame(const DibView& frame)
{
    frame_ = frame;
    // Kept after Refresh clears frame_, so frameHadOneSample can still answer once the run has
    // ended.
    oneSample_ = frame.layout.samplesPerPixel() == 1;
}

void WindowPreview::DrawCropOverlay(const CropRequest& request)
{
    overlay_ = request;
    overlayGiven_ = true;
}

void WindowPreview::ShowColourCrop(const DibView& crop)
{
    // A colour crop clears any plane crops noted earlier in the step, so Refresh never mixes the
    // two kinds.
    crops_ = {};
    colourCrop_ = crop;
}

void WindowPreview::ShowPlaneCrop(Plane plane, const PackedDib& crop)
{
    // Only the pointer is kept: the plane must stay alive until this step's Refresh, which copies
    // it and then forgets the pointer.
    crops_[static_cast<size_t>(plane)] = &crop;
}

void WindowPreview::ShowProgress(uint32_t frameIndex, uint32_t frameCount)
{
    frameIndex_ = frameIndex;
    frameCount_ = frameCount;
}

void WindowPreview::RefreshWrittenFrame(ChannelMode mode) { Refresh(true, mode); }

void WindowPreview::RefreshDroppedFrame() { Refresh(false, ChannelMode::ColourMode); }

void WindowPreview::Refresh(bool written, ChannelMode mode)
{
    // The run's last frame is always shown: the one the source ends with, or
    // the one in progress when Stop came.
    const bool last = uint64_t{frameIndex_} + 1 >= frameCount_ || (stop_ && stop_->load());
    Handed taken;
    // exchange reads and clears the wish at once, so a second copy needs the window's next
    // Present; the last frame is copied regardless. With frameCount 10, index 9 gives 9 + 1 ≥ 10,
    // so it is last. The 64-bit sum keeps index 2^32−1 from wrapping to 0.
    if (frameWanted_.exchange(false) || last) {
        taken.frameNew = true;
        taken.frame = ColourImageFromDib(frame_);
        taken.overlay = overlayGiven_;
        taken.overlayRequest = overlay_;
        taken.pen = pen_;
    }
    // Crops are taken only for a written frame. A dropped frame leaves the crop views as they were
    // and cropsWanted_ still set for the next written one.
    if (written && (cropsWanted_.exchange(false) || last)) {
        taken.cropsNew = true;
        taken.planes = mode == ChannelMode::PerChannelMode;
        // A plane not given in this step becomes a null image in its view.
        if (taken.planes) {
            for (size_t i = 0; i < 3; ++i)
                taken.crops[i] = crops_[i] ? PlaneCropImage(*crops_[i]) : QImage();
        } else if (colourCrop_.pixels) {
            taken.crops[0] = ColourCropImage(colourCrop_);
        }
    }
    // Cleared after every refresh, whether or not anything was copied, so nothing noted in this
    // step carries into the next; the overlay must be given again each step.
    frame_ = DibView{};
    overlayGiven_ = false;
    crops_ = {};
    colourCrop_ = DibView{};

    // Only the hand-over is locked; the conversions above ran without it, so Present waits at most
    // for these assignments.
    std::lock_guard<std::mutex> lock(mutex_);
    // A newer copy replaces one the window has not shown yet; a step that copied nothing leaves
    // the earlier hand-over in place.
    if (taken.frameNew) {
        handed_.frameNew = true;
        handed_.frame = std::move(taken.frame);
        handed_.overlay = taken.overlay;
        handed_.overlayRequest = taken.overlayRequest;
        handed_.pen = taken.pen;
    }
    if (taken.cropsNew) {
        handed_.cropsNew = true;
        handed_.planes = taken.planes;
        handed_.crops = std::move(taken.crops);
    }
    // Progress is handed over at every refresh, so the counter moves even when no picture was
    // copied.
    handed_.progressNew = true;
    handed_.progressShown = uint64_t{frameIndex_} + 1;
    handed_.progressCount = frameCount_;
}

QImage WindowPreview::ColourCropImage(const DibView& crop)
{
    // A 24-bit BGR crop needs no conversion.
    if (crop.layout.isBgr24())
        return ColourImageFromDib(crop);
    ToEightBit(crop, eightBit_);
    if (eightBit_.empty())
        return {};  // out of memory: the view shows nothing for this frame
    // Only a mosaic crop in a debayering run is turned into colour; any other crop is shown as its
    // 8-bit samples.
    if (crop.layout.kind != SampleKind::Mosaic || !debayer_)
        return ColourImageFromDib(eightBit_.view());
    try {
        debayerer_.Into(eightBit_, colour_);
    } catch (const RunError&) {
        return {};  // the writer meets the same failure and reports it
    }
    return ColourImageFromDib(colour_.view());
}

QImage WindowPreview::PlaneCropImage(const PackedDib& plane)
{
    const PixelLayout& layout = plane.layout();
    // A plane of one byte with all eight bits significant is shown as it is; other depths are
    // scaled to 8 bits first.
    if (layout.bytesPerSample == 1 && layout.significantBits == 8)
        return PlaneImageFromDib(plane);
    ToEightBit(plane, eightBit_);
    return eightBit_.empty() ? QImage() : PlaneImageFromDib(eightBit_);
}

void WindowPreview::Present()
{
    Handed shown;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // exchange leaves handed_ empty, so a Present with nothing new handed over changes no
        // view.
        shown = std::exchange(handed_, Handed{});
    }
    if (shown.frameNew) {
        QImage picture = std::move(shown.frame);
        if (picture.isNull()) {
            // Nothing to show for this frame; the view keeps its place and size.
            form_.Image1->picture() = QImage();
        } else {
            const QSize frameSize = picture.size();
            // The picture is scaled to the view's fitted size. The unscaled frameSize is kept and
            // passed with the scaled picture to the overlay drawing.
            const QSize fitted = form_.Image1->fittedSize(frameSize);
            if (fitted != frameSize)
                picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The overlay is drawn only on a 32-bit RGB picture, so other formats are converted
            // first.
            if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
                picture = picture.convertToFormat(QImage::Format_RGB32);
            // The brush that frames the window is the view's default white one.
            if (shown.overlay)
                tessavo::DrawCropOverlay(picture, shown.overlayRequest, shown.pen, kWhite, frameSize);
            form_.Image1->setPicture(picture);
        }
        form_.Image1->update();
    }
    if (shown.cropsNew) {
        if (shown.planes) {
            ImageControl* const views[] = {form_.Image2, form_.Image3, form_.Image4};
            for (size_t i = 0; i < 3; ++i) {
                views[i]->setPicture(shown.crops[i]);
                views[i]->update();
            }
        } else {
            form_.Image2->setPicture(shown.crops[0]);
            form_.Image2->update();
        }
    }
    if (shown.progressNew) {
        // frameIndex + 1 in 64 bits: the last index of a 2^32-frame count
        // still prints as a plain count.
        TForm1::SetCaption(form_.Label5, QString::number(shown.progressShown) + Words::tr(" из ") +
                                             QString::number(shown.progressCount));
        form_.ShowRunProgress(shown.progressShown, shown.progressCount);
    }
    // Set even when nothing new arrived, so the run's next refresh copies its frame and crops.
    frameWanted_.store(true);
    cropsWanted_.store(true);
}

}  // namespace tessavo
