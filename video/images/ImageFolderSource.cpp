/*
 * Serves a folder's files as frames, in order, while worker threads decode up to kSlots frames
 * ahead, each worker with its own decoder. The first readFrame starts the workers. Each readFrame
 * then hands earlier frames back through released_ and waits on changed_ until its slot holds its
 * frame. Workers claim nextToStart_ under mutex_, decode without the lock, then mark the slot
 * ready and wake everyone. Frame i reuses slot i % kSlots only once the caller has moved past
 * frame i − kSlots.
 */
#include "video/images/ImageFolderSource.h"

#include <filesystem>
#include <utility>

#include "frame/RunError.h"

namespace tessavo {

ImageFolderSource::ImageFolderSource(std::string folder, std::vector<std::string> names, int workers)
    : folder_(std::move(folder)), names_(std::move(names)),
      decoders_(static_cast<size_t>(workers > 0 ? workers : 1))
{}

ImageFolderSource::~ImageFolderSource()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that no waiting worker misses it. A worker still decoding finishes
        // its file before it sees the flag.
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

std::string ImageFolderSource::pathOf(uint32_t index) const
{
    return (std::filesystem::path(folder_) / names_[index]).string();
}

std::optional<DibView> ImageFolderSource::readFrame(uint32_t index)
{
    if (index < nextRead_)
        throw RunError::Input(ErrorKind::ReadFrame, folder_, index,
                              "asked for after frame " + std::to_string(nextRead_ - 1) +
                                  "; frames are read in order");
    report_ = FrameReport{};
    lastTime_.reset();
    // The end neither moves nextRead_ nor starts any thread.
    if (index >= names_.size()) {
        report_.state = FrameState::End;
        return std::nullopt;
    }
    nextRead_ = index + 1;
    if (threads_.empty())
        for (ImageFileDecoder& decoder : decoders_)
            threads_.emplace_back([this, &decoder] { work(decoder); });

    Slot& slot = slots_[index % kSlots];
    std::unique_lock lock(mutex_);
    // Asking for frame `index` gives up every frame before it: their slots
    // may take the next files.
    released_ = index;
    changed_.notify_all();
    // Frame 5 lives in slot 1. That slot held frame 1, and frame 5 could start there only once
    // released_ reached 2; the index check keeps frame 1's result from being taken for frame 5.
    changed_.wait(lock, [&] { return slot.ready && slot.index == index; });
    if (slot.error) {
        try {
            std::rethrow_exception(slot.error);
        } catch (const RunError& e) {
            // A file that cannot be read is the folder failing; one that
            // reads but does not decode is one damaged frame.
            if (e.facts().kind == ErrorKind::ReadFrame)
                throw;
            report_.state = FrameState::Damaged;
            report_.facts = e.facts();
            return std::nullopt;
        }
    }
    // The file names the frame in any warning the run gives about it.
    report_.facts.file = pathOf(index);
    report_.facts.frame = index;
    lastTime_ = slot.time;
    return slot.frame.view();
}

bool ImageFolderSource::canStart() const
{
    // With released_ = 3, frames up to 6 may start. The busy test covers a skipped frame whose
    // slot is still being decoded.
    return nextToStart_ < names_.size() && nextToStart_ < released_ + kSlots &&
           !slots_[nextToStart_ % kSlots].busy;
}

void ImageFolderSource::work(ImageFileDecoder& decoder)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || canStart(); });
        if (stopping_)
            return;
        const uint32_t index = nextToStart_++;
        Slot& slot = slots_[index % kSlots];
        slot.index = index;
        slot.busy = true;
        slot.ready = false;
        slot.error = nullptr;
        slot.time.reset();
        // The decode runs unlocked. readFrame does not touch the slot until ready is set.
        lock.unlock();

        std::exception_ptr error;
        std::optional<int64_t> time;
        try {
            time = decoder.decode(index, pathOf(index), slot.frame);
        } catch (...) {
            error = std::current_exception();
        }

        lock.lock();
        slot.error = error;
        slot.time = time;
        slot.busy = false;
        slot.ready = true;
        changed_.notify_all();
    }
}

}  // namespace tessavo
