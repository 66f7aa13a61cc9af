#pragma once
/// @file The display operations of a run over the window's views: the frame
/// view with its overlay, the crop views and the progress counter.
///
/// The operations are called on the run's thread and never touch a widget.
/// Within a frame step they only note what they were given; at the step's
/// refresh the frame and its crops are copied into QImages when the window
/// has shown the previous ones (or when the frame is the run's last), and
/// handed over under a lock. The window's thread puts the latest of them on
/// the views at the display's pace (Present): every frame when the run is
/// slower than that, the latest one when it is faster, which never holds the
/// run back.
///
/// A crop is shown as its output holds it: 16-bit samples and samples of
/// fewer significant bits scaled as the writer scales them, and a mosaic
/// debayered when the run debayers.

#include <QImage>
#include <QRgb>

#include <array>
#include <atomic>
#include <mutex>

#include "run/Preview.h"
#include "video/OutputFile.h"

namespace tessavo {

class TForm1;

class WindowPreview : public Preview {
public:
    explicit WindowPreview(TForm1& form) : form_(form) {}

    /// Before a run: `stop` set means the frame in progress is the run's last.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    /// Before a run: whether a mosaic crop is written debayered, and so
    /// shown in colour.
    void SetDebayer(bool debayer) { debayer_ = debayer; }
    /// After a run has ended: whether its frames had one sample a pixel
    /// (mono or mosaic), which makes the three planes of per-channel mode
    /// one picture three times.
    bool frameHadOneSample() const { return oneSample_; }

    void SetOverlayPen() override;
    void ShowFrame(const DibView& frame) override;
    void DrawCropOverlay(const CropRequest& request) override;
    void ShowColourCrop(const DibView& crop) override;
    /// Red in Image2, green in Image3, blue in Image4.
    void ShowPlaneCrop(Plane plane, const PackedDib& crop) override;
    void ShowProgress(uint32_t frameIndex, uint32_t frameCount) override;
    void RefreshWrittenFrame(ChannelMode mode) override;
    void RefreshDroppedFrame() override;

    /// On the window's thread: puts the latest frame (scaled to fit the frame
    /// view, with its overlay), crops and progress handed over on the views,
    /// then asks for the next ones.
    void Present();

private:
    /// What the run's thread hands to the window's thread.
    struct Handed {
        bool frameNew = false;
        QImage frame;  ///< at the frame's own size, without the overlay
        bool overlay = false;
        CropRequest overlayRequest;
        QRgb pen = 0;
        bool cropsNew = false;
        bool planes = false;
        std::array<QImage, 3> crops;  ///< colour: [0]; per channel: red, green, blue
        bool progressNew = false;
        uint64_t progressShown = 0;  ///< frameIndex + 1
        uint32_t progressCount = 0;
    };

    void Refresh(bool written, ChannelMode mode);
    /// The crops as the outputs hold them: samples brought to 8 bits as
    /// the writer brings them, a mosaic debayered when the run debayers.
    QImage ColourCropImage(const DibView& crop);
    QImage PlaneCropImage(const PackedDib& plane);

    TForm1& form_;
    const std::atomic<bool>* stop_ = nullptr;
    bool debayer_ = false;
    bool oneSample_ = false;
    PackedDib eightBit_;  ///< a crop in 8-bit samples, reused
    PackedDib colour_;    ///< a debayered crop, reused
    MosaicDebayer debayerer_;

    // The run's thread only: what the frame step in progress gave.
    QRgb pen_ = qRgb(0, 0, 0);  ///< black until the first SetOverlayPen
    DibView frame_{};
    bool overlayGiven_ = false;
    CropRequest overlay_;
    std::array<const PackedDib*, 3> crops_{};  ///< the planes of per-channel mode
    DibView colourCrop_{};                     ///< the colour crop, if pixels is set
    uint32_t frameIndex_ = 0;
    uint32_t frameCount_ = 0;

    /// Set by the window's thread once it has shown what it was handed.
    std::atomic<bool> frameWanted_{true};
    std::atomic<bool> cropsWanted_{true};

    std::mutex mutex_;
    Handed handed_;  ///< guarded by mutex_
};

}  // namespace tessavo
