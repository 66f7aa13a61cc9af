#include "cli/FramesCsv.h"

#include <cerrno>
#include <cstring>

#include <stdexcept>

namespace tessavo::cli {

FramesCsv::FramesCsv(const std::string& path) : path_(path), out_(path)
{
    if (!out_)
        throw std::runtime_error("cannot create the frames log '" + path + "': " + std::strerror(errno));
    out_ << "frame,centerX,centerY,windowSum,marked,dropped\n";
}

void FramesCsv::Add(const FrameRecord& r)
{
    out_ << r.frameIndex << ',' << r.centerX << ',' << r.centerY << ',' << r.windowSum << ','
         << (r.marked ? 1 : 0) << ',' << (r.dropped ? 1 : 0) << '\n';
    // Each row reaches the file with its frame, as each frame reaches the
    // AVI: a killed run leaves the log of every frame it got to.
    out_.flush();
}

void FramesCsv::Close()
{
    out_.close();
    if (!out_)
        throw std::runtime_error("writing the frames log '" + path_ + "' failed");
}

}  // namespace tessavo::cli
