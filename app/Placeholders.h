#pragma once
/// @file The pictures the window starts with: the two view placeholders, the
/// button glyphs and the program's icon. Drawn by code in 16 colours.

#include <QIcon>
#include <QImage>

namespace tessavo {

/// 640 × 480: a planet on a dark sky with the crop window around it.
QImage FrameViewPlaceholder();
/// 240 × 180: the planet as the crop view shows it.
QImage CropViewPlaceholder();
/// 16 × 16 glyphs, each with its own picture for the disabled state.
QIcon StartGlyph();
QIcon StopGlyph();
/// The program's icon.
QIcon ProgramIcon();

}  // namespace tessavo
