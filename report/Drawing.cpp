/*
 * Draws text, plot frames and legend entries on a Cairo context for the report's plots. Text and
 * TextWidth both select the font first, so what is measured matches what is drawn. DrawAxes turns
 * the two Axis values of a PlotBox into a grid, a frame, ticks and captions through TickLabel.
 * LegendEntry lays out entries from right to left, and each call returns the edge where the next
 * entry ends.
 */
#include "report/Drawing.h"

namespace tessavo::report {

void SetColour(cairo_t* cr, Colour colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

namespace {

void Font(cairo_t* cr, double size, Weight weight)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

}  // namespace

double TextWidth(cairo_t* cr, const std::string& text, double size, Weight weight)
{
    Font(cr, size, weight);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance is used rather than the ink width, so trailing spaces count and alignment
    // follows where the pen stops.
    return extents.x_advance;
}

double Text(cairo_t* cr, const std::string& text, double x, double y, double size, Weight weight, double align)
{
    const double width = TextWidth(cr, text, size, weight);
    cairo_move_to(cr, x - width * align, y);
    cairo_show_text(cr, text.c_str());
    // cairo_show_text leaves a current point, and clearing the path keeps it out of a later
    // stroke.
    cairo_new_path(cr);
    return width;
}

namespace {

std::string WithExponent(const std::string& caption, int exponent)
{
    if (exponent == 0)
        return caption;
    // Exponent 5 gives the caption ", ×10^5"; TickLabel has already divided the labels by 10^5.
    return caption + ", \u00d710^" + std::to_string(exponent);
}

}  // namespace

void DrawAxes(cairo_t* cr, const PlotBox& box, const std::string& xCaption, const std::string& yCaption,
              const std::string& decimalPoint)
{
    cairo_set_line_width(cr, 1);
    SetColour(cr, palette::kLightGrey);
    // All grid lines share one path and one light-grey stroke, drawn before the black frame that
    // goes over them.
    for (double tick : box.y.ticks) {
        cairo_move_to(cr, box.left, box.Y(tick));
        cairo_line_to(cr, box.right(), box.Y(tick));
    }
    cairo_stroke(cr);
    SetColour(cr, palette::kBlack);
    cairo_rectangle(cr, box.left, box.top, box.width, box.height);
    cairo_stroke(cr);
    for (double tick : box.x.ticks) {
        cairo_move_to(cr, box.X(tick), box.bottom());
        cairo_line_to(cr, box.X(tick), box.bottom() + 5);
        cairo_stroke(cr);
        Text(cr, TickLabel(box.x, tick, decimalPoint), box.X(tick), box.bottom() + 18, 11, Weight::Normal, 0.5);
    }
    for (double tick : box.y.ticks) {
        cairo_move_to(cr, box.left - 5, box.Y(tick));
        cairo_line_to(cr, box.left, box.Y(tick));
        cairo_stroke(cr);
        // Y labels end 8 units left of the box, with the baseline 4 below the tick.
        Text(cr, TickLabel(box.y, tick, decimalPoint), box.left - 8, box.Y(tick) + 4, 11, Weight::Normal, 1);
    }
    Text(cr, WithExponent(xCaption, box.x.exponent), box.left + box.width / 2, box.bottom() + 34, 12,
         Weight::Normal, 0.5);
    cairo_save(cr);
    // The y caption is drawn turned a quarter turn anticlockwise about a point 62 units left of
    // the box's middle. save and restore keep the turn and the move from reaching the rest of the
    // page.
    cairo_translate(cr, box.left - 62, box.top + box.height / 2);
    cairo_rotate(cr, -1.5707963267948966);
    Text(cr, WithExponent(yCaption, box.y.exponent), 0, 0, 12, Weight::Normal, 0.5);
    cairo_restore(cr);
}

double LegendEntry(cairo_t* cr, double right, double y, Colour colour, Swatch swatch, const std::string& text)
{
    // The text is measured at size 12 and normal weight, the same as Text draws it with, so the
    // swatch lands 24 units left of the text's start.
    const double width = TextWidth(cr, text, 12);
    const double textLeft = right - width;
    SetColour(cr, palette::kBlack);
    Text(cr, text, textLeft, y, 12);
    SetColour(cr, colour);
    const double swatchLeft = textLeft - 24;
    switch (swatch) {
    case Swatch::Line:
    case Swatch::Dashed: {
        const double dash[] = {4, 3};
        // A dash count of 0 draws a solid line, so one branch serves both line swatches; resetting
        // the dash afterwards keeps later strokes solid.
        cairo_set_dash(cr, dash, swatch == Swatch::Dashed ? 2 : 0, 0);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, swatchLeft, y - 4);
        cairo_line_to(cr, swatchLeft + 18, y - 4);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        break;
    }
    case Swatch::Dot:
        cairo_arc(cr, swatchLeft + 9, y - 4, 3.5, 0, 6.283185307179586);
        cairo_fill(cr);
        break;
    case Swatch::Bar: cairo_rectangle(cr, swatchLeft + 3, y - 10, 12, 12); cairo_fill(cr);
    }
    // The next entry ends 16 units left of this swatch.
    return swatchLeft - 16;
}

}  // namespace tessavo::report
