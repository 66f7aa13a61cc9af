/*
 * Turns ErrorFacts into the English line that a RunError carries as what(), and builds RunErrors
 * from facts or from a kind, file, frame and reason. Helpers quote the file, print width × height
 * and name the place as a frame and a file. EnglishLine picks a wording for each kind and, for
 * most kinds, appends the library's reason. The two-argument constructor and both Input forms end
 * in the ErrorFacts constructor, so their what() is EnglishLine of their facts.
 */
#include "frame/RunError.h"

namespace tessavo {
namespace {

std::string Quoted(const std::string& file) { return "'" + file + "'"; }

std::string Size(const ErrorFacts& f) { return std::to_string(f.width) + " × " + std::to_string(f.height); }

/// "frame 3 of 'a.avi'", "'a.avi'", "frame 3" or "".
std::string Where(const ErrorFacts& f)
{
    std::string where;
    // Frame 0 is an engaged optional and is still named.
    if (f.frame)
        where = "frame " + std::to_string(*f.frame);
    if (!f.file.empty())
        where += (where.empty() ? "" : " of ") + Quoted(f.file);
    return where;
}

std::string WithReason(std::string line, const ErrorFacts& f)
{
    // An empty reason leaves the line as it is, with no trailing colon.
    return f.reason.empty() ? line : line + ": " + f.reason;
}

}  // namespace

std::string EnglishLine(const ErrorFacts& f)
{
    switch (f.kind) {
    case ErrorKind::OpenInput: return WithReason("opening " + Where(f) + " failed", f);
    case ErrorKind::ListFolder: return WithReason("listing the folder " + Quoted(f.file) + " failed", f);
    case ErrorKind::ReadFrame: return WithReason("reading " + Where(f) + " failed", f);
    case ErrorKind::DecodeFrame: return WithReason("decoding " + Where(f) + " failed", f);
    case ErrorKind::NoMemory:
        // The size appears only when width or height is nonzero: width 100, height 50 and no file
        // give "no memory for a 100 × 50 picture", while width 0, height 0 and file a.avi give "no
        // memory ('a.avi')".
        return WithReason("no memory" + (f.width || f.height ? " for a " + Size(f) + " picture" : std::string()) +
                              (Where(f).empty() ? "" : " (" + Where(f) + ")"),
                          f);
    case ErrorKind::FrameTooLarge:
        // The reason is not used here. Width 70000, height 70000 and no file give "a 70000 × 70000
        // picture is larger than a frame can be (4 GiB)".
        return (Where(f).empty() ? "" : Where(f) + ": ") + "a " + Size(f) +
               " picture is larger than a frame can be (4 GiB)";
    case ErrorKind::StartThreads: return WithReason("starting the decoding threads of " + Where(f) + " failed", f);
    case ErrorKind::Setting: return WithReason("a setting is unusable", f);
    case ErrorKind::CropEmpty:
        return "the crop size " + Size(f) + " is empty: width and height must be at least 1";
    case ErrorKind::CropSideTooLarge:
        return "the crop size " + Size(f) +
               " is larger than an AVI frame can be: width and height must be at most " + std::to_string(f.limit);
    case ErrorKind::CropTooManyBytes:
        return "a crop of " + Size(f) + " pixels takes " + std::to_string(f.bytes) +
               " bytes, more than an AVI frame can hold (4 GiB)";
    case ErrorKind::OutputIsInput:
        return "the output " + Quoted(f.file) + " is the input video " + Quoted(f.other) +
               ": choose another output name";
    case ErrorKind::NoPixels:
        return Quoted(f.file) + " has frames of " + Size(f) + " pixels: there is nothing to crop";
    // Size(f) is the odd frame's size; the expected fields hold the run's size.
    case ErrorKind::OtherFrameSize:
        return Where(f) + " is " + Size(f) + " pixels, the run's frames are " + std::to_string(f.expectedWidth) +
               " × " + std::to_string(f.expectedHeight);
    case ErrorKind::TemporaryFile:
        return WithReason("the temporary file in the folder " + Quoted(f.file) + " failed", f);
    }
    // Reached only for a kind value outside the listed enumerators; the line is then the reason
    // alone.
    return f.reason;
}

// The base is initialised first, so the line is built from facts before facts is moved into
// facts_.
RunError::RunError(ErrorFacts facts) : std::runtime_error(EnglishLine(facts)), facts_(std::move(facts)) {}

// Delegates with an empty file, no frame and error 0.
RunError::RunError(ErrorKind kind, std::string reason) : RunError(Input(kind, {}, std::nullopt, std::move(reason)))
{}

RunError RunError::Input(ErrorKind kind, std::string file, std::optional<uint32_t> frame, std::string reason)
{
    // Error 0 means no code is known.
    return Input(kind, std::move(file), frame, std::move(reason), 0);
}

RunError RunError::Input(ErrorKind kind, std::string file, std::optional<uint32_t> frame, std::string reason,
                         int error)
{
    ErrorFacts facts;
    facts.kind = kind;
    facts.file = std::move(file);
    facts.frame = frame;
    facts.reason = std::move(reason);
    facts.error = error;
    return RunError(std::move(facts));
}

}  // namespace tessavo
