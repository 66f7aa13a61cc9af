#pragma once
/// @file The names of a run's output files, made from the output stem: the
/// one place that knows them, for the writers, the questions before a run
/// and the front ends' checks.

#include <string>
#include <string_view>
#include <vector>

#include "tracking/TrackingSettings.h"

namespace tessavo {

/// The file of each plane a run writes, the stem as typed and the rest
/// appended: ColourMode one, STEM.avi; PerChannelMode three, STEMr.avi,
/// STEMg.avi and STEMb.avi, in Plane's order (red, green, blue). With
/// `codec` kSerCodecName the names end in ".ser" instead: the files the
/// writers write when that codec is chosen (OutputOptions::serPath). With a
/// picture codec (IsPictureCodec) they are the folders of pictures, STEM or
/// STEMr, STEMg and STEMb (OutputOptions::pictureFolder). Any other codec,
/// or none, writes an AVI.
std::vector<std::string> OutputPaths(const std::string& stem, ChannelMode mode, std::string_view codec = {});

/// The stem an input's outputs take unless told otherwise: the input's
/// absolute path without its extension plus "_crop" ("/caps/jup.ser" →
/// "/caps/jup_crop"). A folder keeps its whole name and the stem goes
/// beside it, never into it ("/caps/frames/" → "/caps/frames_crop").
std::string DefaultOutputStem(const std::string& input);

/// With several inputs, each one's stem in `folder`: the folder plus the
/// last part of its DefaultOutputStem ("/caps/jup.ser", "/out" →
/// "/out/jup_crop").
std::string StemInFolder(const std::string& input, const std::string& folder);

}  // namespace tessavo
