#pragma once
/// @file What the report's parts draw with: the palette, text and the plot
/// frame on a Cairo context. Internal to report/.

#include <cairo.h>

#include <string>

#include "report/Axis.h"

namespace tessavo::report {

struct Colour {
    double r = 0;
    double g = 0;
    double b = 0;
};

/// The Okabe–Ito palette, told apart by readers with any common colour
/// vision deficiency.
namespace palette {
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kOrange{0xE6 / 255.0, 0x9F / 255.0, 0x00 / 255.0};
inline constexpr Colour kSkyBlue{0x56 / 255.0, 0xB4 / 255.0, 0xE9 / 255.0};
inline constexpr Colour kGreen{0x00 / 255.0, 0x9E / 255.0, 0x73 / 255.0};
inline constexpr Colour kBlue{0x00 / 255.0, 0x72 / 255.0, 0xB2 / 255.0};
inline constexpr Colour kVermillion{0xD5 / 255.0, 0x5E / 255.0, 0x00 / 255.0};
inline constexpr Colour kPurple{0xCC / 255.0, 0x79 / 255.0, 0xA7 / 255.0};
inline constexpr Colour kGrey{0.6, 0.6, 0.6};
inline constexpr Colour kLightGrey{0.88, 0.88, 0.88};
}  // namespace palette

void SetColour(cairo_t* cr, Colour colour);

enum class Weight {
    Normal,
    Bold
};

/// Draws `text` (UTF-8) with its baseline's left end at (x, y); returns its
/// width. `align` 0 left, 0.5 centred, 1 right of x.
double Text(cairo_t* cr, const std::string& text, double x, double y, double size, Weight weight = Weight::Normal,
            double align = 0);
double TextWidth(cairo_t* cr, const std::string& text, double size, Weight weight = Weight::Normal);

/// A plot's box on the page and its axes: x is a frame index (or a value for
/// the histogram), y the plotted value.
struct PlotBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    Axis x;
    Axis y;

    double X(double value) const { return left + (value - x.low) / (x.high - x.low) * width; }
    double Y(double value) const { return top + height - (value - y.low) / (y.high - y.low) * height; }
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

/// The box's frame, grid lines, ticks and labels, and the two axes'
/// captions (a unit included by the caller); an exponent is added to the
/// caption of an axis that has one.
void DrawAxes(cairo_t* cr, const PlotBox& box, const std::string& xCaption, const std::string& yCaption,
              const std::string& decimalPoint);

/// One legend entry a colour, from the right end of the title row at `y`
/// leftwards; returns the x where the next entry (further left) ends.
/// `dashed` draws the swatch as a dashed line, `mark` as a dot.
enum class Swatch {
    Line,
    Dashed,
    Dot,
    Bar
};
double LegendEntry(cairo_t* cr, double right, double y, Colour colour, Swatch swatch, const std::string& text);

}  // namespace tessavo::report
