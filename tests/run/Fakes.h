#pragma once
// Stand-ins for the window, the preview and the media library, so that the
// run loop, PrepareRun and the frame step run exactly as the front ends run
// them, with fixed answers and a record of what happened.

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/MediaBackend.h"
#include "run/Preview.h"
#include "run/RunControls.h"
#include "frame/RunError.h"
#include "run/SettingsTable.h"

namespace tessavo::testing {

class FakeControls : public RunControls {
public:
    FakeControls()
    {
        for (const FieldDefault& field : InputFields())
            texts[field.field] = std::string(field.defaultText);
        texts[Field::OutputStem] = "/tmp/tessavo-test-out";
    }

    std::string text(Field field) const override { return texts.at(field); }
    void setText(Field field, const std::string& text) override
    {
        texts[field] = text;
        writes.push_back(field);
    }
    bool checked(Switch option) const override { return checks.count(option) && checks.at(option); }
    void showDropCount(int32_t dropped) override { dropCounts.push_back(dropped); }
    std::optional<std::string> chooseVideoFile() override { return aviChoice; }
    std::optional<std::string> chooseImageFolder(const std::string& start) override
    {
        folderStart = start;
        return folderChoice;
    }
    std::optional<std::string> chooseCodec(const std::string& path, int32_t bitCount) override
    {
        codecQuestions.push_back(path + "@" + std::to_string(bitCount));
        if (cancelCodecFor.count(path))
            return std::nullopt;
        return codec;
    }
    bool confirmRun(const RunPlan& plan) override
    {
        plans.push_back(plan);
        return confirm;
    }

    std::map<Field, std::string> texts;
    std::map<Switch, bool> checks;
    std::vector<Field> writes;
    std::optional<std::string> aviChoice = std::string("capture.avi");
    std::optional<std::string> folderChoice;
    std::string folderStart;
    std::map<std::string, bool> cancelCodecFor;
    std::string codec = "raw";  ///< what every codec question is answered
    std::vector<std::string> codecQuestions;
    std::vector<int32_t> dropCounts;
    std::vector<RunPlan> plans;
    bool confirm = true;
};

/// The brightest byte of a picture's pixels (row padding left out).
inline uint8_t Brightest(const DibView& picture)
{
    uint8_t brightest = 0;
    const size_t rowBytes = size_t(uint32_t(picture.width)) * picture.layout.bytesPerPixel();
    for (int32_t y = 0; y < picture.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            brightest = std::max(brightest, picture.row(y)[i]);
    return brightest;
}

/// What a user sees once a frame step has refreshed the views, as Preview
/// promises: a written frame puts the frame with its overlay, its crops and
/// the progress on screen; a dropped one the frame and the progress, and the
/// crop views keep what they showed.
struct Screen {
    bool written = false;                ///< RefreshWrittenFrame; false: RefreshDroppedFrame
    uint8_t frameLevel = 0;              ///< the brightest byte of the frame shown
    std::optional<CropRequest> overlay;  ///< drawn on that frame
    std::vector<uint8_t> cropLevels;     ///< the brightest byte of each crop view: colour, or red, green, blue
    std::string progress;
};

class RecordingPreview : public Preview {
public:
    void SetOverlayPen() override { penSet = true; }
    void ShowFrame(const DibView& frame) override
    {
        next_.frameLevel = Brightest(frame);
        next_.overlay.reset();
    }
    void DrawCropOverlay(const CropRequest& request) override { next_.overlay = request; }
    void ShowColourCrop(const DibView& crop) override { cropsGiven_ = {Brightest(crop)}; }
    void ShowPlaneCrop(Plane plane, const PackedDib& crop) override
    {
        cropsGiven_.resize(3);
        cropsGiven_[size_t(plane)] = Brightest(crop.view());
    }
    void ShowProgress(uint32_t index, uint32_t count) override
    {
        progress.push_back(std::to_string(index + 1) + " из " + std::to_string(count));
        next_.progress = progress.back();
    }
    void RefreshWrittenFrame(ChannelMode) override
    {
        cropsOnScreen_ = std::move(cropsGiven_);
        cropsGiven_.clear();
        Refresh(true);
    }
    void RefreshDroppedFrame() override
    {
        cropsGiven_.clear();
        Refresh(false);
    }

    bool penSet = false;
    std::vector<std::string> progress;  ///< every ShowProgress, refreshed or not
    std::vector<Screen> screens;        ///< one per refresh

private:
    void Refresh(bool written)
    {
        next_.written = written;
        next_.cropLevels = cropsOnScreen_;
        screens.push_back(next_);
    }

    Screen next_;
    std::vector<uint8_t> cropsGiven_;     ///< since the last refresh
    std::vector<uint8_t> cropsOnScreen_;  ///< as the last written frame left them
};

/// Frames held in memory; `deliverable` below frameCount() imitates a
/// truncated capture; `failAt` a frame that cannot be decoded.
class FakeSource : public VideoSource {
public:
    explicit FakeSource(std::vector<PackedDib> frames, int32_t width, int32_t height)
        : frames_(std::move(frames)), width_(width), height_(height)
    {}
    uint32_t frameCount() const override { return promised ? *promised : uint32_t(frames_.size()); }
    std::optional<DibView> readFrame(uint32_t index) override
    {
        if (requestLog)
            requestLog->push_back(index);
        report_ = FrameReport{};
        if (failAt && *failAt == index)
            throw RunError::Input(ErrorKind::ReadFrame, "capture.avi", index, "reading failed");
        if (damagedAt.count(index)) {
            report_.state = FrameState::Damaged;
            report_.facts = RunError::Input(ErrorKind::DecodeFrame, "capture.avi", index, "bad data").facts();
            return std::nullopt;
        }
        if (index >= frames_.size()) {
            report_.state = FrameState::End;
            return std::nullopt;
        }
        if (concealedAt.count(index)) {
            report_.state = FrameState::Concealed;
            report_.facts = RunError::Input(ErrorKind::DecodeFrame, "capture.avi", index, "concealed").facts();
        }
        return frames_[index].view();
    }
    FrameReport lastReport() const override { return report_; }
    std::optional<int64_t> frameTime(uint32_t index) const override
    {
        return index < times.size() ? std::optional<int64_t>(times[index]) : std::nullopt;
    }
    int32_t frameWidth() const override { return width_; }
    int32_t frameHeight() const override { return height_; }
    void OpenFrameDecoder() override { decoderOpened = true; }

    std::optional<uint32_t> promised;
    std::optional<uint32_t> failAt;               ///< the source itself fails here
    std::set<uint32_t> damagedAt;                 ///< frames that cannot be decoded
    std::set<uint32_t> concealedAt;               ///< frames the decoder repaired
    std::vector<uint32_t>* requestLog = nullptr;  ///< outlives the source, which the run deletes
    std::vector<int64_t> times;                   ///< each frame's time, where given
    bool decoderOpened = false;

private:
    FrameReport report_;
    std::vector<PackedDib> frames_;
    int32_t width_, height_;
};

/// What a fake writer saw, kept after the writer is deleted.
struct WriterLog {
    std::string path;
    std::vector<std::vector<uint8_t>> frames;   ///< pixel rows as given
    std::vector<std::optional<int64_t>> times;  ///< each frame's time as given
    std::vector<int32_t> bitCounts;
    int32_t framesPerSecond = 0;  ///< as the writer was made with
    bool closed = false;
    bool completed = false;
    bool failCompletion = false;  ///< set before the run: Complete fails
};

class FakeWriter : public FrameWriter {
public:
    FakeWriter(std::string path, CodecChooser choose, std::shared_ptr<WriterLog> log, int failAtFrame)
        : path_(std::move(path)), choose_(std::move(choose)), log_(std::move(log)), failAtFrame_(failAtFrame)
    {
        log_->path = path_;
    }
    ~FakeWriter() override { log_->closed = true; }
    bool AddFrame(const PackedDib& frame, std::optional<int64_t> time) override
    {
        if (failure_)
            return false;
        const auto bitCount = static_cast<int32_t>(frame.bitCount());
        if (written_ == 0 && !choose_(path_, bitCount)) {
            failure_ = FailureAt(WriterStep::Cancelled, path_);
            return false;
        }
        if (int(written_) == failAtFrame_) {
            failure_ = FailureAt(WriterStep::Frame, path_, written_, "write", ENOSPC);
            return false;
        }
        log_->frames.emplace_back(frame.pixels(), frame.pixels() + frame.header().biSizeImage);
        log_->times.push_back(time);
        log_->bitCounts.push_back(bitCount);
        ++written_;
        return true;
    }
    bool Complete() override
    {
        log_->completed = true;
        if (log_->failCompletion && !failure_) {
            failure_ = FailureAt(WriterStep::Complete, path_, written_, "write", ENOSPC);
            return false;
        }
        return true;
    }
    const std::optional<WriterFailure>& failure() const override { return failure_; }
    uint32_t framesWritten() const override { return written_; }
    const std::string& path() const override { return path_; }

private:
    std::string path_;
    CodecChooser choose_;
    std::shared_ptr<WriterLog> log_;
    int failAtFrame_;
    uint32_t written_ = 0;
    std::optional<WriterFailure> failure_;
};

/// A spool in memory that takes `room` records and refuses the next, as a
/// disk that fills up during the run would.
class FillingSpool final : public FrameSpool {
public:
    explicit FillingSpool(uint64_t room) : room_(room) {}
    void Append(std::span<const uint8_t> record) override
    {
        if (kept_.count() >= room_)
            throw RunError::Input(ErrorKind::TemporaryFile, "spool", std::nullopt, "No space left on device");
        kept_.Append(record);
    }
    void Read(uint64_t ordinal, std::span<uint8_t> into) const override { kept_.Read(ordinal, into); }
    uint64_t count() const override { return kept_.count(); }

private:
    MemorySpool kept_;
    uint64_t room_;
};

class FakeMedia : public MediaBackend {
public:
    std::unique_ptr<VideoSource> OpenVideoSource(const std::string& path) override
    {
        opened.push_back(path);
        if (!nextSource)
            throw RunError::Input(ErrorKind::OpenInput, path, std::nullopt, "No such file or directory");
        lastSource = nextSource.get();
        nextSource->requestLog = &requested;
        return std::move(nextSource);
    }
    FolderListing ListImageFolder(const std::string& folder) override
    {
        listed.push_back(folder);
        return FolderListing{folderNames, 0};
    }
    std::unique_ptr<FrameSource> OpenImageFolder(const std::string&,
                                                 const std::vector<std::string>& names) override
    {
        folderOpenedWith = names;
        if (!nextSource)
            throw RunError::Input(ErrorKind::OpenInput, "folder", std::nullopt, "no folder frames prepared");
        lastSource = nextSource.get();
        return std::move(nextSource);
    }
    std::unique_ptr<FrameWriter> CreateWriter(const std::string& path, CodecChooser choose,
                                              const OutputOptions& options) override
    {
        auto log = std::make_shared<WriterLog>();
        log->framesPerSecond = options.framesPerSecond;
        log->failCompletion = failCompletionOf.count(path) > 0;
        writers.push_back(log);
        const int failAt = failWriteAt.count(path) ? failWriteAt.at(path) : -1;
        return std::make_unique<FakeWriter>(path, std::move(choose), log, failAt);
    }
    std::vector<CodecInfo> Codecs() const override { return {{"raw", "uncompressed", true}}; }
    std::unique_ptr<FrameSpool> CreateSpool(const std::string& folder) override
    {
        if (spoolFails)
            throw RunError::Input(ErrorKind::TemporaryFile, folder, std::nullopt, "No space left on device");
        if (spoolRoom)
            return std::make_unique<FillingSpool>(*spoolRoom);
        return std::make_unique<MemorySpool>();
    }

    std::unique_ptr<FakeSource> nextSource;
    FakeSource* lastSource = nullptr;  ///< valid only while the run holds the source
    std::vector<uint32_t> requested;   ///< frame indexes the sources were asked for
    std::vector<std::string> opened, listed, folderNames, folderOpenedWith;
    std::vector<std::shared_ptr<WriterLog>> writers;
    std::map<std::string, int> failWriteAt;        ///< path → index of the write that fails
    std::map<std::string, bool> failCompletionOf;  ///< paths whose completion fails
    bool spoolFails = false;                       ///< no temporary store can be made
    std::optional<uint64_t> spoolRoom;             ///< records each store takes before it is full
};

/// A black 24-bit frame with a bright square of `size` pixels whose lower
/// left corner is (x, y).
inline PackedDib FrameWithSquare(int32_t width, int32_t height, int32_t x, int32_t y, int32_t size,
                                 uint8_t level = 250)
{
    PackedDib frame = AllocPackedDib(uint32_t(width), height, 24);
    for (int32_t row = y; row < y + size && row < height; ++row)
        for (int32_t col = x; col < x + size && col < width; ++col) {
            uint8_t* p = frame.pixels() + size_t(row) * frame.stride() + 3 * size_t(col);
            p[0] = p[1] = p[2] = level;
        }
    return frame;
}

}  // namespace tessavo::testing
