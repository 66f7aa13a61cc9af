#pragma once
/// @file The frames of a run from a folder of JPEG and PNG files.

#include <string>
#include <vector>

#include "run/FrameSource.h"
#include "video/JpegDecoder.h"

namespace tessavo {

/// Reads one image file per frame, the names in the order given. Each file is
/// decoded by its signature (PNG or JPEG), whatever its name says. Frames may
/// differ in size from file to file.
class ImageFolderSource : public FrameSource {
public:
    /// Reads `names` (no folder part) from `folder`. Opens no file yet.
    /// Throws RunError when the JPEG decoder cannot start.
    ImageFolderSource(std::string folder, std::vector<std::string> names);

    uint32_t frameCount() const override { return static_cast<uint32_t>(names_.size()); }

    /// The file of frame `index` decoded to 24-bit bottom-up BGR, valid until
    /// the next call. Returns nullopt for an index past the list. Throws
    /// RunError naming the file, the frame and the reason (the system's, or
    /// the decoder's own message) when the file cannot be read, is neither
    /// PNG nor JPEG, or cannot be decoded.
    std::optional<DibView> readFrame(uint32_t index) override;

private:
    std::string folder_;
    std::vector<std::string> names_;
    JpegDecoder jpeg_;
    std::vector<uint8_t> file_;  ///< the file's bytes, reused from frame to frame
    PackedDib frame_;
};

}  // namespace tessavo
