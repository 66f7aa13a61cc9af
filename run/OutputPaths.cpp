#include "run/OutputPaths.h"

#include "run/MediaBackend.h"

namespace tessavo {

std::vector<std::string> OutputPaths(const std::string& stem, ChannelMode mode, std::string_view codec)
{
    const std::string extension = codec == kSerCodecName ? ".ser" : IsPictureCodec(codec) ? "" : ".avi";
    if (mode == ChannelMode::ColourMode)
        return {stem + extension};
    std::vector<std::string> paths;
    for (const char* plane : {"r", "g", "b"})
        paths.push_back(stem + plane + extension);
    return paths;
}

}  // namespace tessavo
