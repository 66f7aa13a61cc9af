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

}  // namespace tessavo
