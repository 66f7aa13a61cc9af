#pragma once
/// @file The frames of a run from a folder of JPEG, PNG and FITS files.

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "run/FrameSource.h"
#include "video/images/ImageFileDecoder.h"

namespace tessavo {

/// Reads one image file per frame, the names in the order given. Each file is
/// decoded by its signature (PNG, JPEG or FITS), whatever its name says. Frames may
/// differ in size from file to file. From the first readFrame on, worker
/// threads decode the next files while the caller works on its frame; the
/// caller sees the same frames, in the same order, with the same failures,
/// as if each file were decoded inside readFrame.
class ImageFolderSource : public FrameSource {
public:
    /// Reads `names` (no folder part) from `folder` with `workers` (at least
    /// one) decoding threads. Opens no file and starts no thread yet. Throws
    /// RunError when the JPEG decoder cannot start.
    ImageFolderSource(std::string folder, std::vector<std::string> names, int workers = 2);
    /// Stops and joins the decoding threads.
    ~ImageFolderSource() override;

    ImageFolderSource(const ImageFolderSource&) = delete;
    ImageFolderSource& operator=(const ImageFolderSource&) = delete;

    uint32_t frameCount() const override { return static_cast<uint32_t>(names_.size()); }

    /// The file of frame `index` (0, 1, 2 … in order; files skipped over are
    /// not reported) decoded to 24-bit bottom-up BGR, valid until the next
    /// call. Returns nullopt for an index past the list (the end), and for a
    /// file that is neither PNG nor JPEG or cannot be decoded (a damaged
    /// frame, named with the decoder's reason in lastReport()). Throws
    /// RunError naming the file, the frame and the system's reason when the
    /// file cannot be read, and for an index already passed.
    std::optional<DibView> readFrame(uint32_t index) override;
    FrameReport lastReport() const override { return report_; }
    /// The time the picture of the frame read last says it was taken (a
    /// FITS file's DATE-OBS), for that index only.
    std::optional<int64_t> frameTime(uint32_t index) const override
    {
        return index + 1 == nextRead_ ? lastTime_ : std::nullopt;
    }

private:
    /// The caller's frame and up to three decoded ahead; frame i lives in
    /// slot i % kSlots.
    static constexpr uint32_t kSlots = 4;
    struct Slot {
        PackedDib frame;
        std::exception_ptr error;
        std::optional<int64_t> time;
        uint32_t index = 0;
        bool busy = false;   ///< a worker is decoding into it
        bool ready = false;  ///< frame or error of `index` is in
    };

    std::string pathOf(uint32_t index) const;
    bool canStart() const;
    void work(ImageFileDecoder& decoder);

    const std::string folder_;
    const std::vector<std::string> names_;
    std::vector<ImageFileDecoder> decoders_;  ///< one per worker
    std::array<Slot, kSlots> slots_;
    uint32_t nextRead_ = 0;  ///< frames below it have been handed out or passed over
    FrameReport report_;
    std::optional<int64_t> lastTime_;  ///< of frame nextRead_ − 1

    // Hand-over between readFrame and the workers.
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t released_ = 0;     ///< frames below it are the caller's no more
    uint32_t nextToStart_ = 0;  ///< the next frame a worker takes
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tessavo
