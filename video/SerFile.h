#pragma once
/// @file SER files, the raw captures of planetary cameras: a 178-byte
/// little-endian header, the frames' samples top row first with no padding,
/// then optionally one UTC time (8 bytes) per frame.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/FrameSource.h"
#include "run/FrameWriter.h"
#include "video/KernelCopy.h"
#include "video/MappingGuard.h"

namespace tessavo {

inline constexpr size_t kSerHeaderSize = 178;
inline constexpr char kSerSignature[] = "LUCAM-RECORDER";  ///< the first 14 bytes

/// The colour IDs of the header.
enum class SerColour : int32_t {
    Mono = 0,
    BayerRggb = 8,
    BayerGrbg = 9,
    BayerGbrg = 10,
    BayerBggr = 11,
    BayerCyym = 16,
    BayerYcmy = 17,
    BayerYmcy = 18,
    BayerMyyc = 19,
    Rgb = 100,
    Bgr = 101,
};

struct SerHeader {
    int32_t luId = 0;
    int32_t colourId = 0;
    int32_t littleEndianFlag = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelDepth = 0;  ///< significant bits of each sample, 1 … 16
    int32_t frameCount = 0;
    std::string observer, instrument, telescope;  ///< up to 40 bytes each
    int64_t dateTime = 0;                         ///< local time, 100 ns ticks since 1 January of the year 1
    int64_t dateTimeUtc = 0;

    std::array<uint8_t, kSerHeaderSize> bytes() const;
    /// Reads a header; nullopt when the signature is missing.
    static std::optional<SerHeader> Parse(const uint8_t* bytes);
};

/// The name the header's colour ID has in the format's documentation, for
/// messages ("BAYER_CYYM"); the number in decimal for an unknown ID.
std::string SerColourName(int32_t colourId);

/// The 100 ns ticks since 1 January of the year 1 at this moment: local time
/// (utc false) or UTC.
int64_t SerTicksNow(bool utc);

/// True when `path` ends in ".ser" (case ignored) or the file starts with
/// the SER signature.
bool LooksLikeSer(const std::string& path);

/// Reads a SER file in place: the file is mapped, and a frame whose samples
/// are already as the analysis reads them (8-bit, or 16-bit little-endian,
/// and BGR order for colour) is a view into the mapping, top row first; only
/// big-endian samples and RGB colour are copied into a buffer. The mapping
/// is watched by MappingGuard: a file that shrinks ends the frames, never
/// the process.
///
/// 16-bit samples: the header's byte-order flag is not trusted, since
/// writers disagree on what it means; most write little-endian samples with
/// the flag 0. Frame 0 decides: with fewer than 16 significant bits the order
/// in which every sample fits those bits wins; otherwise (or when both or
/// neither fit) the order in which neighbouring samples differ least, that
/// is, the smoother picture; little-endian on a tie.
class SerReader : public AviSource {
public:
    /// Opens and maps `path` and reads its header. Throws RunError
    /// (OpenInput) naming the file and the reason for a file that is no SER
    /// file, a colour ID that is not read (the CYYM family, unknown ones), a
    /// sample depth outside 1 … 16, or a header whose frames cannot fit in
    /// memory.
    explicit SerReader(std::string path);
    ~SerReader() override;
    SerReader(const SerReader&) = delete;
    SerReader& operator=(const SerReader&) = delete;

    /// The header's frame count, even when the file holds fewer whole frames.
    uint32_t frameCount() const override;
    int32_t frameWidth() const override { return header_.width; }
    int32_t frameHeight() const override { return header_.height; }
    void OpenAviFrameDecoder() override {}
    /// Frame `index`, or nullopt past the last whole frame in the file.
    std::optional<DibView> readFrame(uint32_t index) override;
    /// True when the frame read last, or its time, may hold zeros in the
    /// place of the file's bytes: a read of the mapping met a page the file
    /// no longer holds (see MappingGuard), or the file now ends before them
    /// (bytes past the end in the file's last page read as zeros without a
    /// fault).
    bool lastFrameLost() const override;
    /// A view into the mapping for frames stored as the analysis takes them
    /// (little-endian samples, BGR colour order); nullopt for the others.
    std::optional<DibView> frameInPlace(uint32_t index) const override;
    CaptureFacts captureFacts() const override;
    /// The trailer's time of frame `index`, when the file has a trailer.
    std::optional<int64_t> frameTime(uint32_t index) const override;

    const SerHeader& header() const { return header_; }
    const PixelLayout& layout() const { return layout_; }
    /// Frames whole in the file: fewer than the header's count when the
    /// capture was cut short.
    uint32_t wholeFrames() const { return wholeFrames_; }
    bool hasTrailer() const { return hasTrailer_; }
    /// 16-bit samples found big-endian (and swapped on reading).
    bool bigEndianSamples() const { return bigEndian_; }

    /// Tests only: runs in readFrame between the size check and the reading
    /// of the frame, so a test can shrink the file exactly there.
    std::function<void(uint32_t index)> afterSizeCheck;

private:
    bool decideBigEndian() const;

    std::string path_;
    SerHeader header_;
    PixelLayout layout_;
    bool rgbOrder_ = false;  ///< colour stored R, G, B
    bool bigEndian_ = false;
    bool hasTrailer_ = false;
    int fd_ = -1;  ///< kept open to check the file's size before each frame
    const uint8_t* map_ = nullptr;
    size_t mapSize_ = 0;
    MappingGuard::Watch watch_;     ///< cleared before the mapping goes
    mutable uint64_t lastEnd_ = 0;  ///< where the bytes read last for a frame end
    size_t droppedTo_ = 0;          ///< the mapping's pages before this are let go
    size_t rowBytes_ = 0;
    size_t frameBytes_ = 0;
    uint32_t wholeFrames_ = 0;
    std::vector<uint8_t> converted_;  ///< the current frame, when it needed converting
};

/// Writes crops as one SER file in their own sample format: mono as MONO, a
/// mosaic as its pattern's BAYER_ ID, colour as BGR; 16-bit samples
/// little-endian with the flag 0, as capture programs write them, and the
/// crops' significant bits as the pixel depth. The header counts the frames
/// written after each one, so a run that ends early leaves a file that reads
/// as exactly those frames; Complete appends the trailer of frame times when
/// every frame came with one.
///
/// A whole frame read in place from a SER capture is the file's frame as it
/// lies (AddWholeFrame): its bytes go from the capture's file to this one in
/// the kernel (KernelCopier), or are written as they lie where it refuses.
class SerWriter : public FrameWriter {
public:
    /// `kernelCopy`: how the kernel copies whole frames (KernelCopier).
    SerWriter(std::string path, CaptureFacts capture, KernelCopy kernelCopy = {});
    ~SerWriter() override;
    SerWriter(const SerWriter&) = delete;
    SerWriter& operator=(const SerWriter&) = delete;

    void NextFrameTime(std::optional<int64_t> time) override { nextTime_ = time; }
    /// The first frame creates the file and fixes the size and sample
    /// format; a frame of another size or format is refused and leaves the
    /// writer healthy.
    bool AddFrame(const PackedDib& frame, int32_t rate, int32_t bitCount) override;
    /// A frame of the file's size and sample layout, top row first, rows
    /// unpadded, once the file is open.
    bool TakesWholeFrame(const DibView& frame) const override;
    /// Refuses (false, healthy) a frame TakesWholeFrame does not take. When
    /// the view's input file no longer holds its bytes, cuts the file back to
    /// its last whole frame and returns false, staying OK.
    bool AddWholeFrame(const DibView& frame, int32_t rate) override;
    const std::optional<WriterFailure>& failure() const override { return failure_; }
    bool Complete() override;
    uint32_t framesWritten() const override { return framesWritten_; }
    const std::string& path() const override { return path_; }

private:
    bool setUp(const PackedDib& frame);
    /// Records the writer's first failure at the current frame, with the
    /// system call and the system's words; returns false.
    bool fail(WriterStep step, const char* call, int error);
    bool writeAll(const uint8_t* data, size_t size);
    bool writeCount();
    /// What follows a frame's bytes: the count, the frame's time.
    bool frameWritten(size_t size, std::optional<int64_t> time);
    /// The file back to its last whole frame after a frame's write broke off.
    void cutBack();

    std::string path_;
    CaptureFacts capture_;
    KernelCopier copier_;
    std::optional<WriterFailure> failure_;
    int fd_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    PixelLayout layout_;
    uint32_t framesWritten_ = 0;
    uint64_t completeBytes_ = 0;
    std::optional<int64_t> nextTime_;
    std::vector<int64_t> times_;
    bool allTimed_ = true;
    std::vector<uint8_t> rows_;
};

}  // namespace tessavo
