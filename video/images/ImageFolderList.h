#pragma once
/// @file The frame names of an image folder, in the user's name order.

#include <locale>
#include <string>
#include <vector>

#include "run/MediaBackend.h"

namespace tessavo {

/// The names (no folder part) of the image files of `folder`: the regular
/// files (also through symbolic links) whose name IsImageName, sorted by
/// SortFrameNames in the user's locale; with the number of other entries
/// that are not folders, named pipes and devices among them (".", ".." and
/// subfolders, also through symbolic links, are not counted).
/// The files are still decoded by their content. Throws RunError naming the
/// folder and the system's reason when it cannot be listed.
FolderListing ListImageFolder(const std::string& folder);

/// Whether `name` is listed as an image: a PNG, JPEG or FITS extension
/// (.fit, .fits, .fts), not hidden.
bool IsImageName(const std::string& name);

/// Sorts UTF-8 `names` ascending as a file manager shows them: runs of
/// digits compare by their value ("img9" before "img10"; "img007" and "img7"
/// equal that way), the rest by `collation`'s order of its lower-case form
/// (case ignored); names equal that way are ordered by their bytes, so that
/// "X.png" always comes before "x.png". Bytes that are not UTF-8 are taken
/// one by one as Latin-1 characters.
void SortFrameNames(std::vector<std::string>& names, const std::locale& collation);

/// The user's locale (from the environment), or the classic one when the
/// environment names a locale the system does not have.
std::locale UserLocale();

}  // namespace tessavo
