#pragma once
/// @file Why an output file failed, as facts for the front ends to word:
/// what the writer was doing, the file, and the system's error number or the
/// library's own reason.

#include <cstdint>
#include <string>

namespace tessavo {

/// What the writer was doing when it failed.
enum class WriterStep {
    Cancelled,         ///< the codec chooser was cancelled: the user's choice, nothing written
    CodecUnavailable,  ///< the chosen codec (`detail`) cannot be used
    SampleDepth,       ///< frames of `number` bits a pixel cannot be written
    FrameSize,         ///< width × height exceeds the format's `number` pixels a side
    Create,            ///< the file, or the codec for it, could not be set up
    Header,            ///< the file's header could not be written (the file is removed)
    Frame,             ///< frame `frame` of the output could not be written
    Complete,          ///< the file could not be completed (held-back frames, index, frame count, frame times)
    CutBack,           ///< after a failed write, the file could not be cut back to its last whole frame
};

struct WriterFailure {
    WriterStep step = WriterStep::Create;
    std::string path;    ///< the output file
    uint32_t frame = 0;  ///< Frame: 0-based index in the output
    int64_t number = 0;  ///< SampleDepth, FrameSize: see WriterStep
    int64_t width = 0;   ///< FrameSize
    int64_t height = 0;  ///< FrameSize
    std::string detail;  ///< CodecUnavailable: the codec's name; otherwise the library call that failed, for logs
    /// The system's error (an errno value, such as ENOSPC) where the reason
    /// is one; 0 otherwise.
    int error = 0;
    /// Where the reason is not a system error: the library's own words (an
    /// FFmpeg code of its own, an encoder's refusal); may be empty.
    std::string reason;
};

/// The failure at `step` of the writer of `path`, at output frame `frame`,
/// with the library call that failed (`detail`) and the library's words.
WriterFailure FailureAt(WriterStep step, std::string path, uint32_t frame = 0, std::string detail = {},
                        std::string reason = {});
/// The same for a system call, or a library passing on its error: the
/// system's error number `error` (errno).
WriterFailure FailureAt(WriterStep step, std::string path, uint32_t frame, std::string detail, int error);

/// A plain English line from the facts alone, for logs and the command line:
/// a system error in the system's words (strerror).
std::string EnglishLine(const WriterFailure& failure);

}  // namespace tessavo
