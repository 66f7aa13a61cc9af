#include "run/OutputPaths.h"

#include <filesystem>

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

std::string DefaultOutputStem(const std::string& input)
{
    // "frames/", "frames/." and "." name a folder by its own name; the stem
    // goes beside the folder, never into it, where the next run would list it.
    std::filesystem::path path = std::filesystem::absolute(input).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    if (!std::filesystem::is_directory(path))
        path.replace_extension();
    return path.string() + "_crop";
}

std::string StemInFolder(const std::string& input, const std::string& folder)
{
    return (std::filesystem::path(folder) / std::filesystem::path(DefaultOutputStem(input)).filename()).string();
}

}  // namespace tessavo
