/*
 * Writes an AVI in one forward pass, then seeks back to fill in what only the end knows. The
 * constructor sizes a frame and, from the promised frame count, decides whether the capture needs
 * OpenDML parts, then writes the header and opens the first movi list. Add appends one chunk per
 * frame and starts an AVIX part whenever the current part is full. Finish closes the last part and
 * patches the frame counts and the super index. Open writes each size as zero and Close patches
 * it, so chunks must close in the reverse order they opened; all numbers are little-endian.
 */
#include "sample/AviOut.h"

#include <stdexcept>

namespace tessavo::sample {

namespace {

/// The size a RIFF part is kept under, as OpenDML writers keep it.
constexpr uint64_t kPartLimit = uint64_t{1} << 30;
/// Room kept in each part for its headers and indexes' own headers.
constexpr uint64_t kPartHeadroom = uint64_t{1} << 16;
constexpr uint32_t kKeyFrame = 0x10;  ///< idx1: AVIIF_KEYFRAME
constexpr uint32_t kHasIndex = 0x10;  ///< avih: AVIF_HASINDEX

}  // namespace

AviOut::AviOut(const std::string& path, const AviFormat& format, int frames)
    : file_(path, std::ios::binary), path_(path), format_(format)
{
    if (!file_)
        throw std::runtime_error("cannot create '" + path + "'");
    // A width of 5 gives BGR rows of (120 + 31) / 32 * 4 = 16 bytes rather than 15.
    const uint64_t rowBytes = format.fourcc.empty() ? (uint64_t(format.width) * 24 + 31) / 32 * 4
                                                    : uint64_t(format.width) * uint64_t(format.bitCount) / 8;
    const uint64_t bytes = rowBytes * uint64_t(format.height);
    // The frame, its 8-byte chunk header and the headroom must fit in one part, which also keeps
    // the frame size within 32 bits.
    if (bytes + 8 + kPartHeadroom > kPartLimit)
        throw std::runtime_error("a frame of " + std::to_string(bytes) + " bytes is too large for an AVI sample");
    frameBytes_ = uint32_t(bytes);
    // Chunks are word aligned, so an odd-sized frame takes one pad byte, which Add writes.
    chunkBytes_ = 8 + frameBytes_ + (frameBytes_ & 1);
    // Each frame costs its chunk and an index entry (idx1: 16 bytes; ix00: 8).
    const uint64_t perFrame = chunkBytes_ + 16 + 8;
    // A 640 × 480 BGR frame of 921600 bytes costs 921632, so a part holds (2^30 − 65536) / 921632
    // = 1164 frames.
    framesPerPart_ = uint32_t((kPartLimit - kPartHeadroom) / perFrame);
    // Ceiling division: 2500 frames at 1164 a part need 3 parts, and so 3 super-index slots.
    indexSlots_ = (uint32_t(frames) + framesPerPart_ - 1) / framesPerPart_;
    openDml_ = indexSlots_ > 1;
    // WriteHeader reads frameBytes_, openDml_ and indexSlots_, so they are set first; StartPart
    // then opens the first movi inside the RIFF the header leaves open.
    WriteHeader();
    StartPart();
}

void AviOut::WriteHeader()
{
    const AviFormat& f = format_;
    const char* compression = f.fourcc.empty() ? "\0\0\0\0" : f.fourcc.c_str();
    riffSizeAt_ = Open("RIFF");
    Tag("AVI ");
    const uint64_t hdrl = Open("LIST");
    Tag("hdrl");
    const uint64_t avih = Open("avih");
    // Microseconds per frame: 33333 at 30 fps.
    Put32(uint32_t(1000000 / f.fps)), Put32(0), Put32(0), Put32(kHasIndex);
    // The total-frames field, which Finish patches with the first part's count only.
    avihFramesAt_ = At();
    Put32(0), Put32(0), Put32(1), Put32(frameBytes_), Put32(uint32_t(f.width)), Put32(uint32_t(f.height));
    for (int i = 0; i < 4; ++i)
        Put32(0);
    Close(avih);

    const uint64_t strl = Open("LIST");
    Tag("strl");
    const uint64_t strh = Open("strh");
    Tag("vids"), Tag(compression);
    // Scale 1 and rate fps make fps frames a second.
    Put32(0), Put32(0), Put32(0), Put32(1), Put32(uint32_t(f.fps)), Put32(0);
    strhLengthAt_ = At();
    Put32(0), Put32(frameBytes_), Put32(0xFFFFFFFFu), Put32(0);
    Put16(0), Put16(0), Put16(uint32_t(f.width)), Put16(uint32_t(f.height));
    Close(strh);
    const uint64_t strf = Open("strf");
    // BI_RGB readers take a positive height to mean bottom-up rows.
    Put32(40), Put32(uint32_t(f.width)), Put32(uint32_t(f.height)), Put16(1), Put16(uint32_t(f.bitCount));
    Tag(compression), Put32(frameBytes_), Put32(0), Put32(0), Put32(0), Put32(0);
    Close(strf);
    if (openDml_) {
        // The super index: one entry per part's ix00, filled in by Finish.
        superIndexAt_ = At();
        const uint64_t indx = Open("indx");
        Put16(4), Put8(0), Put8(0) /* an index of indexes */, Put32(0), Tag("00db");
        // The three reserved words, then four words per slot. Because superIndexAt_ is the offset
        // of the "indx" tag, nEntriesInUse lies at +12 and the first entry at +32, where Finish
        // writes.
        for (uint32_t i = 0; i < 3 + 4 * indexSlots_; ++i)
            Put32(0);
        Close(indx);
    }
    Close(strl);
    if (openDml_) {
        const uint64_t odml = Open("LIST");
        Tag("odml");
        const uint64_t dmlh = Open("dmlh");
        dmlhFramesAt_ = At();
        // Finish patches only the first word, the frame count of all parts.
        for (int i = 0; i < 62; ++i)
            Put32(0);
        Close(dmlh);
        Close(odml);
    }
    Close(hdrl);
}

void AviOut::StartPart()
{
    // The first part reuses the RIFF "AVI " from WriteHeader; every later part opens a RIFF
    // "AVIX".
    Part part;
    if (parts_.empty()) {
        part.riffSizeAt = riffSizeAt_;
    } else {
        part.riffSizeAt = Open("RIFF");
        Tag("AVIX");
    }
    part.moviSizeAt = Open("LIST");
    part.moviAt = At();
    Tag("movi");
    parts_.push_back(part);
}

void AviOut::Add(const uint8_t* frame)
{
    // A full part is closed before the next frame, so a part never holds more than framesPerPart_
    // frames; the super index has room for every part only if at most `frames` frames are added.
    if (parts_.back().chunks.size() == framesPerPart_) {
        EndPart();
        StartPart();
    }
    // The chunk's offset at its "00db" tag, kept for the indexes EndPart writes.
    parts_.back().chunks.push_back(At());
    Tag("00db"), Put32(frameBytes_);
    file_.write(reinterpret_cast<const char*>(frame), std::streamsize(frameBytes_));
    if (frameBytes_ & 1)
        Put8(0);
    Check("writing a frame");
    ++framesAdded_;
}

void AviOut::EndPart()
{
    const Part& part = parts_.back();
    const auto frames = uint32_t(part.chunks.size());
    if (openDml_) {
        // The part's standard index: offsets of the frames' data from its movi.
        const uint64_t at = At();
        const uint64_t ix = Open("ix00");
        Put16(2), Put8(0), Put8(1) /* an index of chunks */, Put32(frames), Tag("00db");
        Put64(part.moviAt), Put32(0);
        for (uint64_t chunk : part.chunks)
            Put32(uint32_t(chunk + 8 - part.moviAt)), Put32(frameBytes_);
        Close(ix);
        indexes_.push_back({at, uint32_t(At() - at), frames});
    }
    // The ix00 lies inside movi, so movi closes after it.
    Close(part.moviSizeAt);
    if (parts_.size() == 1) {
        // The index every AVI reader knows, for the first part's frames.
        Tag("idx1"), Put32(16 * frames);
        for (uint64_t chunk : part.chunks)
            Tag("00db"), Put32(kKeyFrame), Put32(uint32_t(chunk - part.moviAt)), Put32(frameBytes_);
    }
    Close(part.riffSizeAt);
}

void AviOut::Finish()
{
    EndPart();
    // avih counts only the first RIFF's frames, while strh and dmlh count all of them; with one
    // part these agree.
    Patch32(avihFramesAt_, uint32_t(parts_.front().chunks.size()));
    Patch32(strhLengthAt_, framesAdded_);
    if (openDml_) {
        Patch32(dmlhFramesAt_, framesAdded_);
        Patch32(superIndexAt_ + 12, uint32_t(indexes_.size()));
        // One entry per finished part; unused slots stay zero.
        file_.seekp(std::streamoff(superIndexAt_ + 32));
        for (const PartIndex& index : indexes_)
            Put64(index.at), Put32(index.size), Put32(index.frames);
    }
    // Check after close also catches a failed final flush.
    file_.close();
    Check("completing the AVI");
}

uint64_t AviOut::Open(const char* tag)
{
    Tag(tag);
    const uint64_t at = At();
    Put32(0);
    return at;
}

void AviOut::Close(uint64_t sizeAt)
{
    const uint64_t end = At();
    // A chunk whose tag is at 100 and size at 104, ending at 124, gets 124 − 104 − 4 = 16.
    Patch32(sizeAt, uint32_t(end - sizeAt - 4));
}

void AviOut::Tag(const char* tag) { file_.write(tag, 4); }

void AviOut::Put8(uint32_t v) { file_.put(char(uint8_t(v))); }

void AviOut::Put16(uint32_t v) { Put8(v), Put8(v >> 8); }

void AviOut::Put32(uint32_t v) { Put16(v & 0xFFFF), Put16(v >> 16); }

void AviOut::Put64(uint64_t v) { Put32(uint32_t(v)), Put32(uint32_t(v >> 32)); }

// Returns to the previous write position, so writing continues where it stopped.
void AviOut::Patch32(uint64_t at, uint32_t v)
{
    const auto back = file_.tellp();
    file_.seekp(std::streamoff(at));
    Put32(v);
    file_.seekp(back);
}

uint64_t AviOut::At() { return uint64_t(file_.tellp()); }

void AviOut::Check(const char* what)
{
    if (!file_)
        throw std::runtime_error(std::string(what) + " of '" + path_ + "' failed");
}

}  // namespace tessavo::sample
