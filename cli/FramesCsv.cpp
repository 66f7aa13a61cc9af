/*
 * Writes the --frames-csv log: a header, then one row for each frame record as the run reports it,
 * flushed at once, and, when asked, a rewrite of the whole file from the final records. The
 * expected order is construction, Add for each frame, Close, then Rewrite once quality and
 * verdicts are known (RunInput calls it only when the run measured quality). StateWord and
 * VerdictWord supply the state and verdict columns, and WriteRow keeps every row at the header's
 * ten columns.
 */
#include "cli/FramesCsv.h"

#include "cli/RunReport.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tessavo::cli {

std::string StateWord(FrameState state)
{
    switch (state) {
    case FrameState::Whole: return "ok";
    case FrameState::Concealed: return "concealed";
    case FrameState::Damaged: return "damaged";
    case FrameState::Skipped: return "skipped";
    case FrameState::OtherSize: return "other-size";
    case FrameState::End: return "end";
    }
    // Reached only by a value outside the enumerators above; such a value reads as "ok".
    return "ok";
}

std::string VerdictWord(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Kept: return "kept";
    case FrameVerdict::Pending: return "pending";
    case FrameVerdict::DroppedOnFall: return "dropped-fall";
    case FrameVerdict::DroppedOutOfBounds: return "dropped-out-of-bounds";
    case FrameVerdict::LeftOutByQuality: return "left-out-by-quality";
    case FrameVerdict::NotRead: return "not-read";
    }
    // Reached only by a value outside the enumerators; it reads as "kept".
    return "kept";
}

namespace {

// WriteRow must emit exactly these ten columns in this order.
constexpr const char* kHeader =
    "frame,centerX,centerY,windowSum,marked,dropped,state,quality,verdict,centerHeld\n";

void WriteRow(std::ostream& out, const FrameRecord& r)
{
    // A frame left out untracked has no centre, and nothing of the tracker.
    const bool tracked = r.state == FrameState::Whole || r.state == FrameState::Concealed;
    out << r.frameIndex << ',';
    // An untracked row writes four commas in place of the four tracker values, which keeps the row
    // at ten columns.
    if (tracked)
        out << r.centerX << ',' << r.centerY << ',' << r.windowSum << ',' << (r.marked ? 1 : 0) << ',';
    else
        out << ",,,,";
    out << (r.dropped ? 1 : 0) << ',' << StateWord(r.state) << ',';
    // The column stays empty without a quality, which is always the case for rows written by Add.
    if (r.quality)
        out << QualityNumber(*r.quality);
    out << ',' << VerdictWord(r.verdict) << ',';
    // This is the last column, so no comma follows it; it is empty for an untracked frame.
    if (tracked)
        out << (r.centerHeld ? 1 : 0);
    out << '\n';
}

}  // namespace

FramesCsv::FramesCsv(const std::string& path) : path_(path), out_(path)
{
    // The message includes the system's reason as strerror(errno) gives it.
    if (!out_)
        throw std::runtime_error("cannot create the frames log '" + path + "': " + std::strerror(errno));
    out_ << kHeader;
}

void FramesCsv::Add(const FrameRecord& r)
{
    WriteRow(out_, r);
    // Each row reaches the file with its frame, as each frame reaches the
    // output: a killed run leaves the log of every frame it got to.
    out_.flush();
}

void FramesCsv::Rewrite(const std::vector<FrameRecord>& records)
{
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as not a regular file, so
    // the rows stay as Add wrote them.
    if (!std::filesystem::is_regular_file(path_, error))
        return;
    // The new rows go to PATH.part, which is then renamed over the log, so a reader finds either
    // the old file whole or the new one whole. A failed .part is removed.
    const std::string part = path_ + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << kHeader;
        for (const FrameRecord& record : records)
            WriteRow(out, record);
        out.close();
        if (!out) {
            std::filesystem::remove(part, error);
            throw std::runtime_error("writing the frames log '" + part + "' failed");
        }
    }
    std::filesystem::rename(part, path_, error);
    if (error) {
        std::filesystem::remove(part, error);
        throw std::runtime_error("replacing the frames log '" + path_ + "' failed: " + error.message());
    }
}

void FramesCsv::Close()
{
    // RunInput closes this append stream before Rewrite replaces the file. A failed earlier write
    // leaves the stream's failbit set, and that shows here.
    out_.close();
    if (!out_)
        throw std::runtime_error("writing the frames log '" + path_ + "' failed");
}

}  // namespace tessavo::cli
