#pragma once
/// @file The writer a run gets for each output: an AVI or, where the chooser
/// says so, a SER file or a folder of pictures, decided at the first frame.

#include <memory>
#include <optional>
#include <string>

#include "run/MediaBackend.h"
#include "video/ffmpeg/FfmpegHandles.h"
#include "video/mapped/KernelCopy.h"

namespace tessavo {

/// Crops in any sample format, written to an AVI (CAVIFile) in the 8-bit
/// forms it holds, or kept as they are in a SER file. At the first frame the
/// chooser is asked once; kSerCodecName writes the SER file the options name
/// (OutputOptions::serPath) in place of the AVI, and is unavailable where
/// they name none; a picture codec (IsPictureCodec) writes the folder of
/// pictures they name (OutputOptions::pictureFolder, SequenceWriter), with
/// the crops' own samples as SER does, and is unavailable where they name
/// none.
/// For an AVI: mono and mosaic crops become 8-bit grey (a mosaic debayered
/// to colour instead when the options say so), 16-bit samples are brought
/// to 8 bits by their significant bits, and so are 8-bit samples of fewer
/// significant bits.
/// Debayers 8-bit mosaic pictures to 24-bit colour as an AVI output holds
/// them: nearest-neighbour and bit-exact, so that a preview made with it
/// equals the file.
class MosaicDebayer {
public:
    /// `mosaic`: 8-bit mosaic samples with their pattern in the layout;
    /// `colour` is reused when it has the size. Throws RunError when memory
    /// or the conversion cannot be had.
    void Into(const PackedDib& mosaic, PackedDib& colour);

private:
    SwsPtr context_;
    MosaicPattern pattern_ = MosaicPattern::RGGB;
};

class OutputFile : public FrameWriter {
public:
    /// `options.framesPerSecond` becomes an AVI's rate (CAVIFile); `kernelCopy`:
    /// as CAVIFile's and SerWriter's.
    OutputFile(std::string path, CodecChooser chooseCodec, OutputOptions options, KernelCopy kernelCopy = {});
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool AddFrame(const PackedDib& frame, std::optional<int64_t> time) override;
    const std::optional<WriterFailure>& failure() const override { return file_ ? file_->failure() : failure_; }
    /// Whole frames go as they lie to an uncompressed AVI or a SER file,
    /// once it is open (CAVIFile, SerWriter); compressed AVIs take cut-outs.
    bool TakesWholeFrame(const DibView& frame) const override { return file_ && file_->TakesWholeFrame(frame); }
    bool AddWholeFrame(const DibView& frame, std::optional<int64_t> time) override;
    bool Complete() override { return !file_ || file_->Complete(); }
    uint32_t framesWritten() const override { return file_ ? file_->framesWritten() : 0; }
    const std::string& path() const override { return file_ ? file_->path() : path_; }

private:
    const PackedDib& forAvi(const PackedDib& frame);
    bool open(const PixelLayout& layout);

    std::string path_;
    CodecChooser chooseCodec_;
    OutputOptions options_;
    KernelCopy kernelCopy_;
    std::optional<WriterFailure> failure_;  ///< before a file was chosen
    std::unique_ptr<FrameWriter> file_;
    bool keepsSamples_ = false;  ///< SER or pictures: crops go as they are
    PackedDib eightBit_;         ///< the frame in 8-bit samples, reused
    PackedDib colour_;           ///< a debayered mosaic, reused
    MosaicDebayer debayer_;
};

/// A copy of `frame` in 8-bit samples: each 16-bit sample (or 8-bit sample
/// of fewer significant bits) scaled by its significant bits, clamped at
/// 255; 8-bit grey planes get the grey colour table. Reuses `into` when it
/// has the shape.
void ToEightBit(const PackedDib& frame, PackedDib& into);
/// The same for a picture seen through a view (rows in either order).
void ToEightBit(const DibView& frame, PackedDib& into);

}  // namespace tessavo
