#pragma once
/// @file Crops written as a folder of numbered pictures (TIFF, FITS or PNG).

#include <cstdint>
#include <optional>
#include <string>

#include "run/FrameWriter.h"

namespace tessavo {

/// The picture formats a sequence is written in.
enum class PictureFormat {
    Tiff,
    Fits,
    Png
};

/// The codec name that writes pictures of `format` ("tiff", "fits", "png").
const char* PictureCodecName(PictureFormat format);
/// The format a codec name writes, or nullopt for a codec of video files.
std::optional<PictureFormat> PictureFormatNamed(const std::string& codec);

/// Writes each crop as one picture in the folder `folder`, created when the
/// first frame comes (its parent must exist): FOLDER/NAME_00001.EXT,
/// NAME_00002.EXT … where NAME is the folder's own name, numbered from 1 in
/// the order the frames are written (five digits, more past 99999). Each
/// picture is written under a hidden temporary name in the folder
/// (".NAME_00001.EXT.part") and renamed when whole, so a run that stops or
/// fails leaves whole pictures only; a picture of the same name already
/// there is replaced.
///
/// Samples are kept as a SER file keeps them: 8 or 16 bits, grey, mosaic
/// (as grey samples) or colour, the layout of the first frame fixed for
/// the sequence. TIFF: uncompressed, grey or RGB, 16-bit samples as they
/// are. FITS: see WriteFitsPicture (DATE-OBS from each frame's time). PNG:
/// grey or RGB; 16-bit samples, and 8-bit ones of fewer significant bits,
/// scaled up to the full depth with an sBIT chunk giving the significant
/// bits, as PNG stores them.
class SequenceWriter : public FrameWriter {
public:
    SequenceWriter(std::string folder, PictureFormat format);
    ~SequenceWriter() override = default;
    SequenceWriter(const SequenceWriter&) = delete;
    SequenceWriter& operator=(const SequenceWriter&) = delete;

    /// A frame of another size or layout than the first is refused and
    /// leaves the writer healthy.
    bool AddFrame(const PackedDib& frame, std::optional<int64_t> time) override;
    const std::optional<WriterFailure>& failure() const override { return failure_; }
    /// Every picture is whole once AddFrame returns: nothing to complete.
    bool Complete() override { return IsOK(); }
    uint32_t framesWritten() const override { return framesWritten_; }
    /// The folder.
    const std::string& path() const override { return folder_; }

    /// The picture of output frame `index` (0-based).
    std::string pictureName(uint32_t index) const;

private:
    bool fail(WriterStep step, const std::string& call, std::string reason, int error = 0);
    bool setUp(const PackedDib& frame);

    std::string folder_;
    PictureFormat format_;
    std::optional<WriterFailure> failure_;
    bool open_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    PixelLayout layout_;
    uint32_t framesWritten_ = 0;
};

}  // namespace tessavo
