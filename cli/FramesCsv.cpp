#include "cli/FramesCsv.h"

#include <cerrno>
#include <cstring>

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
    return "ok";
}

FramesCsv::FramesCsv(const std::string& path) : path_(path), out_(path)
{
    if (!out_)
        throw std::runtime_error("cannot create the frames log '" + path + "': " + std::strerror(errno));
    out_ << "frame,centerX,centerY,windowSum,marked,dropped,state\n";
}

void FramesCsv::Add(const FrameRecord& r)
{
    out_ << r.frameIndex << ',';
    if (r.state == FrameState::Whole || r.state == FrameState::Concealed)
        out_ << r.centerX << ',' << r.centerY << ',' << r.windowSum << ',' << (r.marked ? 1 : 0) << ',';
    else
        out_ << ",,,,";
    out_ << (r.dropped ? 1 : 0) << ',' << StateWord(r.state) << '\n';
    // Each row reaches the file with its frame, as each frame reaches the
    // output: a killed run leaves the log of every frame it got to.
    out_.flush();
}

void FramesCsv::Close()
{
    out_.close();
    if (!out_)
        throw std::runtime_error("writing the frames log '" + path_ + "' failed");
}

}  // namespace tessavo::cli
