/*
 * Builds WriterFailure records and renders them as one English line. The first FailureAt fills in
 * the step, path, output frame, failed call and library reason; the second adds an errno value.
 * For the four steps that are refusals made before writing, EnglishLine returns a whole sentence.
 * For the rest it builds "doing … failed", adds the detail in parentheses, then either the
 * system's message or the library's reason.
 */
#include "run/WriterFailure.h"

#include <system_error>

namespace tessavo {

WriterFailure FailureAt(WriterStep step, std::string path, uint32_t frame, std::string detail, std::string reason)
{
    WriterFailure failure;
    failure.step = step;
    failure.path = std::move(path);
    failure.frame = frame;
    failure.detail = std::move(detail);
    failure.reason = std::move(reason);
    return failure;
}

WriterFailure FailureAt(WriterStep step, std::string path, uint32_t frame, std::string detail, int error)
{
    // The reason stays empty here, so EnglishLine uses the error number.
    WriterFailure failure = FailureAt(step, std::move(path), frame, std::move(detail));
    failure.error = error;
    return failure;
}

std::string EnglishLine(const WriterFailure& f)
{
    const std::string file = "'" + f.path + "'";
    std::string doing;
    switch (f.step) {
    case WriterStep::Cancelled: return "no codec was chosen for " + file;
    case WriterStep::CodecUnavailable: return "the codec '" + f.detail + "' is not available for " + file;
    case WriterStep::SampleDepth: return std::to_string(f.number) + "-bit frames cannot be written to " + file;
    case WriterStep::FrameSize:
        return "frames of " + std::to_string(f.width) + " × " + std::to_string(f.height) +
               " pixels cannot be written to " + file + ": a frame there is at most " + std::to_string(f.number) +
               " pixels wide and high";
    case WriterStep::Create: doing = "creating " + file; break;
    case WriterStep::Header: doing = "writing the header of " + file; break;
    case WriterStep::Frame: doing = "writing frame " + std::to_string(f.frame) + " to " + file; break;
    case WriterStep::Complete: doing = "completing " + file; break;
    case WriterStep::CutBack: doing = "cutting " + file + " back to its last whole frame"; break;
    }
    std::string line = doing + " failed";
    if (!f.detail.empty())
        line += " (" + f.detail + ")";
    // A nonzero error wins over any reason text. For example, Frame, frame 3, path out.avi and
    // ENOSPC give "writing frame 3 to 'out.avi' failed" followed by the system's text for ENOSPC.
    if (f.error != 0)
        line += ": " + std::generic_category().message(f.error);
    else if (!f.reason.empty())
        line += ": " + f.reason;
    return line;
}

}  // namespace tessavo
