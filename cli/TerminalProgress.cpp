/*
 * Shows a run's progress for the command line: frames done out of frames promised, frames per
 * second and time left, drawn as a bar rewritten with '\r' on a terminal or as a plain line
 * otherwise. ShowProgress times the run from its first frame and redraws at most every 100 ms on a
 * terminal or every 5 s elsewhere. Finish ends a drawn bar's line so that later text starts on a
 * fresh line.
 */
#include "cli/TerminalProgress.h"

#include <string>
#include <unistd.h>

namespace tessavo::cli {
namespace {

std::string Duration(double seconds)
{
    // Rounds to whole seconds, and minutes are not folded into hours: 125.4 gives "2:05" and 3725
    // gives "62:05".
    const auto total = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress(bool quiet, std::FILE* out)
    : out_(out), quiet_(quiet), terminal_(isatty(fileno(out)) != 0)
{}

void TerminalProgress::ShowProgress(uint32_t frameIndex, uint32_t frameCount)
{
    if (quiet_)
        return;
    const Clock::time_point now = Clock::now();
    // The clock restarts at frame 0, or on the first call if the run starts later.
    if (frameIndex == 0 || start_ == Clock::time_point{})
        start_ = now;
    const uint32_t done = frameIndex + 1;
    const bool last = done >= frameCount;
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
    // The first and last frames are always shown; between them a line is skipped until the
    // interval has passed.
    if (!last && done > 1 && now - lastShown_ < interval)
        return;
    lastShown_ = now;

    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Rate and time left, traced: done 51 after 10 s is 50 frames in 10 s, 5 fps; with 1000
    // frames, (1000 - 51) / 5 = 189.8 s, shown as "3:10".
    const double fps = elapsed > 0 ? (done - 1) / elapsed : 0;
    const std::string left = fps > 0 ? Duration((frameCount - done) / fps) : "?";
    if (terminal_) {
        constexpr int kWidth = 30;
        // For example 250 of 1000 fills 7 of 30 cells; a frameCount of 0 fills the bar, and the
        // min() keeps the dots from going negative when done passes frameCount.
        const int filled = frameCount ? static_cast<int>(uint64_t{kWidth} * done / frameCount) : kWidth;
        std::fprintf(out_, "\r[%s%s] frame %u of %u  %.1f fps  %s left ", std::string(filled, '#').c_str(),
                     std::string(kWidth - std::min(filled, kWidth), '.').c_str(), done, frameCount, fps,
                     left.c_str());
        drawn_ = true;
    } else {
        std::fprintf(out_, "frame %u of %u  %.1f fps  %s left\n", done, frameCount, fps, left.c_str());
    }
    std::fflush(out_);
}

void TerminalProgress::Finish()
{
    // Only an unfinished bar needs the line ended; plain lines already end in '\n'.
    if (drawn_)
        std::fputc('\n', out_);
    drawn_ = false;
}

}  // namespace tessavo::cli
