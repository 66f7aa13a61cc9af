#pragma once
/// @file The failures that end a run, as facts for the front ends to word:
/// what failed, which file and frame, the numbers involved and the reading
/// or decoding library's own reason. what() holds a plain English line for
/// logs and tests; the window and the command line make their own texts.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace tessavo {

/// What failed.
enum class ErrorKind {
    OpenInput,         ///< the input file could not be opened or its video stream used
    ListFolder,        ///< the image folder could not be listed
    ReadFrame,         ///< a frame's bytes could not be read (frame set)
    DecodeFrame,       ///< a frame's bytes could not be decoded or converted (frame set)
    NoMemory,          ///< a buffer could not be had (width × height when a picture's)
    FrameTooLarge,     ///< a picture of width × height cannot be held in one frame block
    StartThreads,      ///< the decoding threads could not be started
    Setting,           ///< a setting's text is unusable (see FieldError in run/)
    CropEmpty,         ///< the crop width × height has a side below 1
    CropSideTooLarge,  ///< a crop side exceeds `limit`
    CropTooManyBytes,  ///< a crop takes `bytes`, more than an output frame holds
    OutputIsInput,     ///< the output `file` is the input video `other`
    NoPixels,          ///< the input's frames are width × height: nothing to crop
    OtherFrameSize,    ///< frame `frame` is width × height, the run's expectedWidth × expectedHeight
    TemporaryFile,  ///< the temporary file the run keeps in the folder `file` could not be made, written or read
};

struct ErrorFacts {
    ErrorKind kind = ErrorKind::OpenInput;
    std::string file;               ///< the file or folder concerned, as given; may be empty
    std::optional<uint32_t> frame;  ///< 0-based index of the frame in its source
    std::string reason;             ///< the library's or the reader's own words; may be empty
    /// The code behind `reason`, for a front end to word in its own
    /// language: > 0 the system's error (an errno value), < 0 FFmpeg's
    /// (an AVERROR value, which for a system error is −errno); 0 none known.
    int error = 0;
    int64_t width = 0;  ///< sizes in pixels, where the kind has them
    int64_t height = 0;
    int64_t limit = 0;          ///< CropSideTooLarge: the largest side
    uint64_t bytes = 0;         ///< CropTooManyBytes: what the crop takes
    std::string other;          ///< OutputIsInput: the input video
    int64_t expectedWidth = 0;  ///< OtherFrameSize: the size of the run's frames
    int64_t expectedHeight = 0;
};

class RunError : public std::runtime_error {
public:
    explicit RunError(ErrorFacts facts);
    /// A failure known by its reason only, for a caller that adds the file
    /// and the frame.
    RunError(ErrorKind kind, std::string reason);
    RunError(ErrorFacts facts, const std::string& englishLine)
        : std::runtime_error(englishLine), facts_(std::move(facts))
    {}

    /// A failure to read a frame or open a file: the commonest shape.
    static RunError Input(ErrorKind kind, std::string file, std::optional<uint32_t> frame, std::string reason);
    /// The same with the code behind the reason (ErrorFacts::error).
    static RunError Input(ErrorKind kind, std::string file, std::optional<uint32_t> frame, std::string reason,
                          int error);

    const ErrorFacts& facts() const { return facts_; }

private:
    ErrorFacts facts_;
};

/// The plain English line what() holds, from the facts alone.
std::string EnglishLine(const ErrorFacts& facts);

}  // namespace tessavo
