#pragma once
/// @file How the engine reads the run's settings and asks its questions. The
/// Qt window implements it with its widgets, the command line with its
/// arguments, tests with fixed answers. Called from the thread that runs the
/// run, which need not own any widget: an implementation with a user
/// interface answers from what it took at Start and asks its questions on
/// its own thread while the run waits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessavo {

/// The run's settings that are typed as text.
enum class Field {
    CropWidth,         ///< integer; written back even
    CropHeight,        ///< integer; written back even
    BrightnessFactor,  ///< decimal
    OutputStem,        ///< also where the folder chooser starts
    FramesPerSecond,   ///< integer
    SearchFactor,      ///< decimal
    FallFactor,        ///< decimal
    Threshold,         ///< written by the run: the threshold fixed on frame 0
    DropFallFactor,    ///< decimal
    BestFrames,        ///< how many frames to keep by quality: "N", "P%", or empty for all (BestFrames.h)
};

/// The run's settings that are on or off.
enum class Switch {
    PerChannel,        ///< three 8-bit grey outputs instead of one colour output
    DropOutOfBounds,   ///< drop frames whose crop window leaves the frame
    DropOnFall,        ///< drop frames marked for a fall in brightness
    FullFrame,         ///< no tracking: fixed window, dropping by total brightness
    ImageFolderInput,  ///< the input is a folder of JPEG/PNG images
    Debayer,           ///< a mosaic capture goes into an AVI as colour, not as grey samples
    SkipQuality,       ///< do not score the frames' sharpness (the command line's alone)
    BestFirst,         ///< write the kept frames best first instead of in time order (the command line's alone)
};

/// What a run is about to do once its input is open, before any output file
/// is created or replaced.
struct RunPlan {
    int32_t frameWidth = 0;  ///< 0 when not known before the first frame (image folders)
    int32_t frameHeight = 0;
    int32_t cropWidth = 0;
    int32_t cropHeight = 0;
    std::vector<std::string> outputs;  ///< the files the writers will create, in order
};

class RunControls {
public:
    virtual ~RunControls() = default;

    virtual std::string text(Field field) const = 0;
    /// Shows a value the run settled (the even crop size, the threshold) in
    /// the field at once.
    virtual void setText(Field field, const std::string& text) = 0;
    virtual bool checked(Switch option) const = 0;

    /// The end of a run: how many frames it dropped, shown at once.
    virtual void showDropCount(int32_t dropped) = 0;

    /// The video file chooser (AVI, SER or any video FFmpeg reads); nullopt
    /// when the user cancels, which ends the run.
    virtual std::optional<std::string> chooseVideoFile() = 0;
    /// The folder chooser, opened at `startFolder` when it exists; nullopt
    /// when the user cancels, which ends the run.
    virtual std::optional<std::string> chooseImageFolder(const std::string& startFolder) = 0;
    /// The compression chooser, asked by each writer at its first frame.
    virtual std::optional<std::string> chooseCodec(const std::string& outputPath, int32_t bitCount) = 0;
    /// Asked once the input is open and before the writers exist; false ends
    /// the run as cancelled with nothing created. Goes on by default.
    virtual bool confirmRun(const RunPlan& plan)
    {
        static_cast<void>(plan);
        return true;
    }
};

}  // namespace tessavo
