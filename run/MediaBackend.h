#pragma once
/// @file The engine's door to files: opening sources and creating writers.
/// The video library provides the real one; tests provide fakes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/FrameSource.h"
#include "run/FrameSpool.h"
#include "run/FrameWriter.h"

namespace tessavo {

/// The codec entry that writes SER files (the camera's own samples) in place
/// of AVI files.
inline constexpr const char* kSerCodecName = "ser";

/// The codec entries that write a folder of numbered pictures (TIFF, FITS,
/// PNG) in place of a video file.
inline constexpr const char* kTiffCodecName = "tiff";
inline constexpr const char* kFitsCodecName = "fits";
inline constexpr const char* kPngCodecName = "png";

/// True for the codec names that write pictures rather than a video file.
constexpr bool IsPictureCodec(std::string_view codec)
{
    return codec == kTiffCodecName || codec == kFitsCodecName || codec == kPngCodecName;
}

/// What a writer keeps of the run beside its frames.
struct OutputOptions {
    CaptureFacts capture;  ///< carried into a SER file's header
    bool debayer = false;  ///< mosaic crops go into an AVI as colour, not as grey samples
    /// Frames per second of an AVI's stream (a SER file keeps frame times
    /// instead); at least 1: a run refuses any other rate before it makes a
    /// writer (ReadFrameRate).
    int32_t framesPerSecond = 0;
    /// The file written in place of the AVI when the chooser answers
    /// kSerCodecName (OutputPaths); empty: the writer cannot write SER.
    std::string serPath = {};
    /// The folder of numbered pictures written in place of the AVI when the
    /// chooser answers a picture codec (IsPictureCodec; OutputPaths); empty:
    /// the writer cannot write pictures.
    std::string pictureFolder = {};
};

/// One codec an output file can be compressed with.
struct CodecInfo {
    std::string name;         ///< FFmpeg's encoder name, or "raw" for uncompressed
    std::string description;  ///< shown in the codec chooser
    bool lossless = false;
};

/// The images of a folder, and how many other entries were left out.
struct FolderListing {
    std::vector<std::string> names;
    uint32_t otherFiles = 0;
};

class MediaBackend {
public:
    virtual ~MediaBackend() = default;

    /// Opens the video file at `path` (a SER capture by its signature, else
    /// the first video stream FFmpeg finds) and reads its frame size and
    /// length. Throws RunError naming the file and the reason
    /// when it cannot be opened or holds no video stream.
    virtual std::unique_ptr<VideoSource> OpenVideoSource(const std::string& path) = 0;

    /// The names (no folder part) of the PNG, JPEG and FITS files in `folder`, by
    /// their extensions, in the order a file manager shows them; hidden
    /// files, subfolders, "." and ".." left out, and the other files
    /// counted. Throws RunError when the folder cannot be listed.
    virtual FolderListing ListImageFolder(const std::string& folder) = 0;

    /// A source reading `names` from `folder`, one JPEG, PNG or FITS file per frame.
    virtual std::unique_ptr<FrameSource> OpenImageFolder(const std::string& folder,
                                                         const std::vector<std::string>& names) = 0;

    /// A writer for `path`, for crops in any sample format; no file is
    /// created before its first frame. Where the chooser answers
    /// kSerCodecName the file is `options.serPath`.
    virtual std::unique_ptr<FrameWriter> CreateWriter(const std::string& path, CodecChooser chooseCodec,
                                                      const OutputOptions& options) = 0;

    /// A spool for the run's first pass in `folder` (where the outputs go).
    /// Keeps its records in memory unless the backend stores them on disk.
    /// Throws RunError (ErrorKind::TemporaryFile) when it cannot be made.
    virtual std::unique_ptr<FrameSpool> CreateSpool(const std::string& folder)
    {
        static_cast<void>(folder);
        return std::make_unique<MemorySpool>();
    }

    /// The codecs writers can use: the picture folders and SER (where the
    /// backend writes them), then uncompressed AVI ("raw"), then the rest.
    virtual std::vector<CodecInfo> Codecs() const = 0;
};

}  // namespace tessavo
