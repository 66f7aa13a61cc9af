#include "video/avi/AviFrameSource.h"

#include "frame/RunError.h"

namespace tessavo {

AviFrameSource::AviFrameSource(const std::string& path, bool decodeAhead)
    : decoder_(path), decodeAhead_(decodeAhead), frameCount_(decoder_.frameCount()), width_(decoder_.width()),
      height_(decoder_.height()), cameraLayout_(decoder_.cameraLayout())
{}

AviFrameSource::~AviFrameSource()
{
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void AviFrameSource::OpenFrameDecoder()
{
    if (decoder_.codecOpen() || jpegDecoder_ || mapped_)
        return;
    if (decoder_.isRaw()) {
        // 24-bit frames are already the picture the analysis reads (no
        // decoder, no copy); 8- and 32-bit ones need one pass, not FFmpeg's
        // read, copy and conversion.
        mapped_ = MappedRawAvi::Open(decoder_.path(), width_, height_);
        if (mapped_)
            return;
    }
    if (decodeAhead_ && decoder_.codecId() == AV_CODEC_ID_MJPEG) {
        // Two decoders, each decoding ahead on its own thread.
        jpegDecoder_.emplace(decoder_);
        return;
    }
    decoder_.openCodec();
    // Uncompressed frames need no decoding, only reading; reading them on
    // another thread gains nothing and leaves the fresh bytes in the other
    // core's cache, where the caller misses them: whole runs are slower so.
    if (decodeAhead_ && !decoder_.isRaw()) {
        wanted_ = true;
        fillSlot_ = 0;
        thread_ = std::thread([this] { decodeLoop(); });
    }
}

uint32_t AviFrameSource::frameCount() const
{
    if (mapped_)
        return mapped_->indexedFrames();  // the index lists every frame there is
    if (nextIndex_ < frameCount_)
        return frameCount_;
    return more_ && !finished_ && nextIndex_ < UINT32_MAX ? nextIndex_ + 1 : nextIndex_;
}

std::optional<DibView> AviFrameSource::frameInPlace(uint32_t index) const
{
    if (!mapped_ || finished_ || index < nextIndex_)
        return std::nullopt;
    return mapped_->inPlace(index);
}

std::optional<DibView> AviFrameSource::readFrame(uint32_t index)
{
    if (index < nextIndex_)
        throw RunError::Input(ErrorKind::ReadFrame, decoder_.path(), index,
                              "asked for after frame " + std::to_string(nextIndex_ - 1) +
                                  "; frames are read in order");
    OpenFrameDecoder();
    if (mapped_) {
        // Frames skipped over are passed without being touched.
        nextIndex_ = index + 1;
        report_ = FrameReport{};
        std::optional<DibView> frame = finished_ ? std::nullopt : mapped_->frame(index);
        if (!frame) {
            finished_ = true;
            report_.state = FrameState::End;
        }
        return frame;
    }
    for (;;) {
        report_ = FrameReport{};
        if (failure_)
            std::rethrow_exception(failure_);
        if (finished_) {
            report_.state = FrameState::End;
            return std::nullopt;
        }
        Outcome outcome = nextOutcome();
        if (outcome.error) {
            failure_ = outcome.error;
            finished_ = true;
            continue;
        }
        const AviDecoder::Decoded& decoded = outcome.decoded;
        if (decoded.kind == AviDecoder::Decoded::End) {
            nextIndex_ = std::max(nextIndex_, decoded.index);
            finished_ = true;
            continue;
        }
        nextIndex_ = decoded.index + 1;
        more_ = decoded.more;
        if (decoded.index < index)
            continue;
        report_.facts = decoder_.damageError(decoded).facts();
        switch (decoded.kind) {
        case AviDecoder::Decoded::Picture:
            report_.state = decoded.concealed ? FrameState::Concealed : FrameState::Whole;
            return convert(*slots_[static_cast<size_t>(outcome.slot)], decoded.index);
        case AviDecoder::Decoded::Damaged: report_.state = FrameState::Damaged; return std::nullopt;
        case AviDecoder::Decoded::Skipped:
        case AviDecoder::Decoded::End: report_.state = FrameState::Skipped; return std::nullopt;
        }
    }
}

std::optional<DibView> AviFrameSource::convert(const AVFrame& picture, uint32_t index)
{
    if (cameraLayout_ && picture.linesize[0] > 0) {
        // The raw decoder's picture is the packet's samples, top row first.
        return DibView{picture.data[0], picture.width, picture.height, static_cast<size_t>(picture.linesize[0]),
                       *cameraLayout_,  true};
    }
    try {
        return converter_.view(picture, converted_);
    } catch (const RunError& e) {
        report_.state = FrameState::Damaged;
        report_.facts =
            RunError::Input(ErrorKind::DecodeFrame, decoder_.path(), index, "converting: " + std::string(e.what()))
                .facts();
        return std::nullopt;
    }
}

AviFrameSource::Outcome AviFrameSource::nextOutcome()
{
    if (!thread_.joinable()) {  // decoding on the caller's thread
        Outcome outcome = decodeInto(fillSlot_);
        fillSlot_ ^= 1;
        return outcome;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    ready_ = false;
    Outcome outcome = std::move(outcome_);
    if (outcome.decoded.kind != AviDecoder::Decoded::End) {
        // The frame just taken stays in its slot; the next one goes into the
        // other, whose frame the caller has given up by asking again.
        fillSlot_ ^= 1;
        wanted_ = true;
        lock.unlock();
        changed_.notify_all();
    }
    return outcome;
}

AviFrameSource::Outcome AviFrameSource::decodeInto(int slot)
{
    Outcome outcome;
    outcome.slot = slot;
    try {
        if (!slots_[static_cast<size_t>(slot)])
            throw RunError::Input(ErrorKind::NoMemory, decoder_.path(), std::nullopt, "");
        AVFrame& picture = *slots_[static_cast<size_t>(slot)];
        outcome.decoded = jpegDecoder_ ? jpegDecoder_->next(picture) : decoder_.next(picture);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

void AviFrameSource::decodeLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_)
            return;
        wanted_ = false;
        const int slot = fillSlot_;
        lock.unlock();
        Outcome outcome = decodeInto(slot);
        lock.lock();
        outcome_ = std::move(outcome);
        ready_ = true;
        changed_.notify_all();
    }
}

}  // namespace tessavo
