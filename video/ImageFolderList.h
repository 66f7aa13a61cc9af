#pragma once
/// @file The frame names of an image folder, in the user's name order.

#include <locale>
#include <string>
#include <vector>

namespace tessavo {

/// The names (no folder part) of the entries of `folder` that are not
/// folders themselves ("." and ".." and subfolders, also through symbolic
/// links, are left out; hidden files are kept), sorted by SortFrameNames in
/// the user's locale. Throws RunError naming the folder and the system's
/// reason when it cannot be listed.
std::vector<std::string> ListImageFolder(const std::string& folder);

/// Sorts UTF-8 `names` ascending by `collation`'s order of their lower-case
/// forms (case ignored, digits compared as characters, so "img10" comes
/// before "img9"); names equal that way are ordered by their bytes, so that
/// "X.png" always comes before "x.png". Bytes that are not UTF-8 are taken
/// one by one as Latin-1 characters.
void SortFrameNames(std::vector<std::string>& names, const std::locale& collation);

/// The user's locale (from the environment), or the classic one when the
/// environment names a locale the system does not have.
std::locale UserLocale();

}  // namespace tessavo
