/*
 * Draws the report's per-frame plots: the offsets, the window sum with its threshold and verdict
 * marks, and the quality over frames beside its histogram. Each public Draw function builds a
 * PlotBox through FrameBox and draws the title, legend, axes and time axis outside the box. It
 * then clips to the box for the data and restores the clip at the end. DrawColumnLine, DrawMarks
 * and DrawRug fold the frames that fall into one unit-wide column, so the cost follows the plot's
 * width. That folding expects series.tracked, series.notRead and the frame times in ascending
 * frame order.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "report/Drawing.h"
#include "report/ReportParts.h"

namespace tessavo::report {
namespace {

using Value = std::function<std::optional<double>(const TrackedFrame&)>;

/// A series drawn one pixel column at a time: every column holding frames
/// goes from its first value through its lowest and highest to its last, so
/// that 100 000 frames cost what 1 200 columns do and no spike is lost. The
/// line breaks where a position without a picture lies between two frames.
void DrawColumnLine(cairo_t* cr, const PlotBox& box, const ReportSeries& series, const Value& value, Colour colour)
{
    SetColour(cr, colour);
    cairo_set_line_width(cr, 1.2);
    size_t gap = 0;  // the first position without a picture not before the frame
    long column = 0;
    bool haveColumn = false;
    bool joined = false;  // the column in hand goes on from the one before
    uint32_t previous = 0;
    double first = 0, low = 0, high = 0, last = 0;
    const auto flush = [&] {
        // Each column is one unit wide, and +0.5 centres the line on it.
        const double x = static_cast<double>(column) + 0.5;
        // A joined column continues the path from the previous column's last value; any other
        // column starts a new subpath, leaving a gap.
        joined ? cairo_line_to(cr, x, box.Y(first)) : cairo_move_to(cr, x, box.Y(first));
        cairo_line_to(cr, x, box.Y(low));
        cairo_line_to(cr, x, box.Y(high));
        cairo_line_to(cr, x, box.Y(last));
    };
    for (const TrackedFrame& frame : series.tracked) {
        const std::optional<double> v = value(frame);
        if (!v || !std::isfinite(*v))
            continue;
        // gap moves forward to the first unread position that is not before this frame, in one
        // pass over the whole series, which needs notRead to be ascending.
        while (gap < series.notRead.size() && series.notRead[gap] < frame.frameIndex)
            ++gap;
        // The line breaks when the last unread position before this frame lies after the previous
        // plotted frame. For frames 10 and 14, an unread 12 breaks the line, while an unread 9
        // alone does not.
        const bool broken = haveColumn && gap > 0 && series.notRead[gap - 1] > previous;
        // floor, then lround, turns the page x into a whole column number.
        const long at = std::lround(std::floor(box.X(frame.frameIndex)));
        if (!haveColumn || at != column || broken) {
            if (haveColumn)
                flush();
            // The first column, and a column after a break, starts a new subpath.
            joined = haveColumn && !broken;
            haveColumn = true;
            column = at;
            first = low = high = *v;
        }
        low = std::min(low, *v);
        high = std::max(high, *v);
        last = *v;
        previous = frame.frameIndex;
    }
    if (haveColumn)
        flush();
    cairo_stroke(cr);
}

/// Dots for the frames `chosen` picks. A pixel column of more than a few
/// such frames shows their range as one bar of the dots' width instead, so
/// that the cost follows the plot's width, not the run's length.
void DrawMarks(cairo_t* cr, const PlotBox& box, const ReportSeries& series,
               const std::function<bool(const TrackedFrame&)>& chosen, const Value& value, Colour colour,
               double radius)
{
    constexpr size_t kDotsAColumn = 3;
    SetColour(cr, colour);
    // Starting from the smallest long makes the first chosen frame always open a column.
    long column = std::numeric_limits<long>::min();
    std::vector<double> ys;  // the column's values, up to kDotsAColumn + 1
    double low = 0, high = 0;
    const auto flush = [&] {
        const double x = static_cast<double>(column) + 0.5;
        // Up to kDotsAColumn values are drawn as dots. One more value marks the column as crowded,
        // and the column becomes a bar from low to high, padded by the radius at both ends.
        if (ys.size() <= kDotsAColumn) {
            for (double y : ys) {
                // A new subpath keeps each arc from being joined to the previous one by a straight
                // line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, x, box.Y(y), radius, 0, 6.283185307179586);
            }
        } else {
            cairo_rectangle(cr, x - radius, box.Y(high) - radius, 2 * radius,
                            box.Y(low) - box.Y(high) + 2 * radius);
        }
    };
    for (const TrackedFrame& frame : series.tracked) {
        const std::optional<double> v = value(frame);
        if (!chosen(frame) || !v || !std::isfinite(*v))
            continue;
        const long at = std::lround(std::floor(box.X(frame.frameIndex)));
        if (at != column) {
            if (!ys.empty())
                flush();
            column = at;
            ys.clear();
            low = high = *v;
        }
        // At most kDotsAColumn + 1 values are stored, which is enough to tell a crowded column;
        // low and high still take every value.
        if (ys.size() <= kDotsAColumn)
            ys.push_back(*v);
        low = std::min(low, *v);
        high = std::max(high, *v);
    }
    if (!ys.empty())
        flush();
    // All dots and bars of one colour are filled at once.
    cairo_fill(cr);
}

/// Short ticks of `colour` along the box's bottom edge at `frames`, one a column.
void DrawRug(cairo_t* cr, const PlotBox& box, const std::vector<uint32_t>& frames, Colour colour, double height,
             double width = 1)
{
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    long lastColumn = std::numeric_limits<long>::min();
    for (uint32_t frame : frames) {
        const long column = std::lround(std::floor(box.X(frame)));
        // Only the first frame of each column draws, which folds repeats only when they come one
        // after another.
        if (column == lastColumn)
            continue;
        lastColumn = column;
        cairo_move_to(cr, static_cast<double>(column) + 0.5, box.bottom());
        cairo_line_to(cr, static_cast<double>(column) + 0.5, box.bottom() - height);
    }
    cairo_stroke(cr);
}

/// The time axis along the top of a frame plot, for dated frames: a tick
/// at the first frame taken at or after each whole step of seconds since
/// the first dated frame.
void DrawTimeAxis(cairo_t* cr, const PlotBox& box, const ReportFacts& facts)
{
    const auto& times = facts.input.frameTimes;
    if (times.size() < 2)
        return;
    // The division by 1e7 treats the time ticks as ten-millionths of a second.
    const double seconds = static_cast<double>(times.back().second - times.front().second) / 1e7;
    // !(seconds > 0) also rejects NaN, and times that stand still or go backwards.
    if (!(seconds > 0))
        return;
    const Axis axis = NiceAxis(0, seconds, 8);
    SetColour(cr, palette::kBlack);
    size_t at = 0;
    for (double tick : axis.ticks) {
        // at only moves forward, so each tick finds the first frame dated at or after it: over 12
        // s, with ticks at 0, 5 and 10, a frame at 5.2 s carries the label 5. Once ticks pass the
        // last time, the loop ends.
        while (at < times.size() && static_cast<double>(times[at].second - times.front().second) / 1e7 < tick)
            ++at;
        if (at == times.size())
            break;
        // Each tick sits at its frame's x, so unevenly dated frames give unevenly spaced time
        // ticks.
        const double x = box.X(times[at].first);
        cairo_move_to(cr, x, box.top);
        cairo_line_to(cr, x, box.top - 4);
        cairo_stroke(cr);
        Text(cr, TickLabel(axis, tick, facts.words.decimalPoint), x, box.top - 7, 10, Weight::Normal, 0.5);
    }
    Text(cr, facts.words.timeAxis + ", " + facts.words.seconds, box.left, box.top - 20, 10);
}

/// Keeps what follows inside the box until the matching cairo_restore.
void ClipTo(cairo_t* cr, const PlotBox& box)
{
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.width, box.height);
    cairo_clip(cr);
}

PlotBox FrameBox(double top, const ReportSeries& series, double right, double low, double high)
{
    PlotBox box;
    box.left = kPlotLeft;
    // The 48 units below the row's top leave room above the box for the title, the legend, and the
    // time axis with its caption.
    box.top = top + 48;
    box.width = right - kPlotLeft;
    box.height = kPlotHeight;
    // The x axis keeps NiceAxis's step but runs exactly from 0 to the last index, so ticks beyond
    // it are dropped: lastIndex 950 gives step 100 and ticks up to 900. The exponent is forced to
    // 0 so that frame indices show in full.
    box.x = NiceAxis(0, std::max<double>(series.lastIndex, 1), 10);
    box.x.low = 0;
    box.x.high = std::max<double>(series.lastIndex, 1);
    box.x.ticks.erase(std::remove_if(box.x.ticks.begin(), box.x.ticks.end(),
                                     [&](double t) { return t < box.x.low || t > box.x.high; }),
                      box.x.ticks.end());
    box.x.exponent = 0;
    box.y = NiceAxis(low, high, 6);
    return box;
}

/// The title of a plot at the left of its title row.
void Title(cairo_t* cr, double top, const std::string& title)
{
    SetColour(cr, palette::kBlack);
    Text(cr, title, kPlotLeft, top + 14, 14, Weight::Bold);
}

std::pair<double, double> Range(const ReportSeries& series, const Value& value)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const TrackedFrame& frame : series.tracked)
        if (const std::optional<double> v = value(frame); v && std::isfinite(*v)) {
            low = std::min(low, *v);
            high = std::max(high, *v);
        }
    // When no value is finite, the range is 0 … 1 rather than an inverted, infinite one.
    return low <= high ? std::pair{low, high} : std::pair{0.0, 1.0};
}

}  // namespace

void DrawTrackPlot(cairo_t* cr, double top, const ReportFacts& facts, const ReportSeries& series)
{
    const ReportWords& words = facts.words;
    const Value dx = [](const TrackedFrame& f) { return std::optional<double>(f.dx); };
    const Value dy = [](const TrackedFrame& f) { return std::optional<double>(f.dy); };
    const auto [xLow, xHigh] = Range(series, dx);
    const auto [yLow, yHigh] = Range(series, dy);
    // Both offsets share one scale, and it always covers −1 … 1.
    const PlotBox box =
        FrameBox(top, series, kPlotRight, std::min({xLow, yLow, -1.0}), std::max({xHigh, yHigh, 1.0}));
    Title(cr, top, words.trackTitle);
    double legend = LegendEntry(cr, kPlotRight, top + 14, palette::kPurple, Swatch::Bar, words.wholeFrameSearch);
    legend = LegendEntry(cr, legend, top + 14, palette::kOrange, Swatch::Line, words.y);
    LegendEntry(cr, legend, top + 14, palette::kBlue, Swatch::Line, words.x);
    DrawAxes(cr, box, words.frameAxis, words.offsetAxis + ", " + words.pixelsUnit, words.decimalPoint);
    DrawTimeAxis(cr, box, facts);
    ClipTo(cr, box);
    // The rug is drawn first, so the offset lines lie over it.
    DrawRug(cr, box, facts.wholeFrameSearches, palette::kPurple, 14, 2.5);
    DrawColumnLine(cr, box, series, dx, palette::kBlue);
    DrawColumnLine(cr, box, series, dy, palette::kOrange);
    cairo_restore(cr);
}

void DrawSumPlot(cairo_t* cr, double top, const ReportFacts& facts, const ReportSeries& series)
{
    const ReportWords& words = facts.words;
    const Value sum = [](const TrackedFrame& f) { return std::optional<double>(f.windowSum); };
    const Value line = [](const TrackedFrame& f) { return f.dropThreshold; };
    auto [low, high] = Range(series, sum);
    const auto [lineLow, lineHigh] = Range(series, line);
    const bool anyLine = std::any_of(series.tracked.begin(), series.tracked.end(),
                                     [](const TrackedFrame& f) { return f.dropThreshold.has_value(); });
    // The threshold's range joins only when some frame has a threshold; otherwise Range's 0 … 1
    // fallback would stretch the axis.
    if (anyLine)
        low = std::min(low, lineLow), high = std::max(high, lineHigh);
    // The sum's axis always includes 0.
    const PlotBox box = FrameBox(top, series, kPlotRight, std::min(low, 0.0), high);
    Title(cr, top, words.sumTitle);
    double legend = LegendEntry(cr, kPlotRight, top + 14, palette::kGrey, Swatch::Bar, words.damaged);
    legend = LegendEntry(cr, legend, top + 14, palette::kPurple, Swatch::Dot, words.droppedOutOfBounds);
    legend = LegendEntry(cr, legend, top + 14, palette::kVermillion, Swatch::Dot, words.droppedOnFall);
    legend = LegendEntry(cr, legend, top + 14, palette::kOrange, Swatch::Dot, words.marked);
    legend = LegendEntry(cr, legend, top + 14, palette::kBlack, Swatch::Dashed, words.dropThreshold);
    LegendEntry(cr, legend, top + 14, palette::kBlue, Swatch::Line, words.sumAxis);
    DrawAxes(cr, box, words.frameAxis, words.sumAxis, words.decimalPoint);
    DrawTimeAxis(cr, box, facts);
    ClipTo(cr, box);
    DrawRug(cr, box, series.notRead, palette::kGrey, box.height);
    DrawColumnLine(cr, box, series, sum, palette::kBlue);
    const double dash[] = {5, 3};
    cairo_set_dash(cr, dash, 2, 0);
    // The threshold line skips frames without a threshold and joins across them; it breaks only at
    // unread positions.
    DrawColumnLine(cr, box, series, line, palette::kBlack);
    cairo_set_dash(cr, nullptr, 0, 0);
    const auto verdict = [](FrameVerdict v) { return [v](const TrackedFrame& f) { return f.verdict == v; }; };
    // Marked frames that were dropped on a fall are left to the vermillion marks, so each frame
    // gets one colour; later calls draw over earlier ones.
    DrawMarks(
        cr, box, series,
        [](const TrackedFrame& f) { return f.marked && f.verdict != FrameVerdict::DroppedOnFall; }, sum,
        palette::kOrange, 2.5);
    DrawMarks(cr, box, series, verdict(FrameVerdict::DroppedOnFall), sum, palette::kVermillion, 2.5);
    DrawMarks(cr, box, series, verdict(FrameVerdict::DroppedOutOfBounds), sum, palette::kPurple, 2.5);
    cairo_restore(cr);
}

// A series with an empty histogram has no quality, and DrawQualityPlots reads the largest count,
// so it needs at least one bin.
bool HasQuality(const ReportSeries& series) { return !series.quality.counts.empty(); }

void DrawQualityPlots(cairo_t* cr, double top, const ReportFacts& facts, const ReportSeries& series)
{
    const ReportWords& words = facts.words;
    const Value quality = [](const TrackedFrame& f) { return f.quality; };
    // The frame plot takes 66% of the width, and the histogram takes the rest, after a 90-unit
    // gap.
    const double split = kPlotLeft + (kPlotRight - kPlotLeft) * 0.66;
    const PlotBox box = FrameBox(top, series, split, series.quality.low, series.quality.high);
    Title(cr, top, words.qualityTitle);
    double legend = LegendEntry(cr, split, top + 14, palette::kBlack, Swatch::Dashed, words.cutOff);
    legend = LegendEntry(cr, legend, top + 14, palette::kOrange, Swatch::Dot, words.leftOutByQuality);
    LegendEntry(cr, legend, top + 14, palette::kBlue, Swatch::Dot, words.kept);
    DrawAxes(cr, box, words.frameAxis, words.qualityAxis, words.decimalPoint);
    DrawTimeAxis(cr, box, facts);
    ClipTo(cr, box);
    DrawRug(cr, box, series.notRead, palette::kGrey, box.height);
    const auto verdict = [](FrameVerdict v) { return [v](const TrackedFrame& f) { return f.verdict == v; }; };
    DrawMarks(cr, box, series, verdict(FrameVerdict::Kept), quality, palette::kBlue, 1.6);
    DrawMarks(cr, box, series, verdict(FrameVerdict::LeftOutByQuality), quality, palette::kOrange, 1.6);
    const double dash[] = {5, 3};
    // A cut-off outside the plot's quality axis is not drawn.
    if (series.cutOff && *series.cutOff >= box.y.low && *series.cutOff <= box.y.high) {
        SetColour(cr, palette::kBlack);
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, box.left, box.Y(*series.cutOff));
        cairo_line_to(cr, box.right(), box.Y(*series.cutOff));
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    // Ending the clip here lets the histogram draw outside the plot box.
    cairo_restore(cr);

    const Histogram& histogram = series.quality;
    PlotBox bars;
    bars.left = split + 90;
    bars.top = box.top;
    bars.width = kPlotRight - bars.left;
    bars.height = box.height;
    bars.x = box.y;  // the same quality scale as the plot beside it
    // Counts are whole: never a step below one frame.
    bars.y = NiceAxis(0, std::max(5u, *std::max_element(histogram.counts.begin(), histogram.counts.end())), 5);
    SetColour(cr, palette::kBlack);
    Text(cr, words.histogramTitle, bars.left, top + 14, 14, Weight::Bold);
    DrawAxes(cr, bars, words.qualityAxis, words.countAxis, words.decimalPoint);
    SetColour(cr, palette::kGreen);
    // The bins split low … high into kHistogramBins equal widths; a histogram of zero width draws
    // each bar 4 units wide at one x.
    const double binWidth = (histogram.high - histogram.low) / kHistogramBins;
    for (size_t i = 0; i < histogram.counts.size(); ++i) {
        const double from = histogram.low + binWidth * static_cast<double>(i);
        const double x0 = bars.X(from);
        const double x1 = binWidth > 0 ? bars.X(from + binWidth) : x0 + 4;
        // Leaves a half-unit gap between bars, but no bar is narrower than 1.
        cairo_rectangle(cr, x0, bars.Y(histogram.counts[i]), std::max(1.0, x1 - x0 - 0.5),
                        bars.bottom() - bars.Y(histogram.counts[i]));
    }
    cairo_fill(cr);
    // On the histogram the cut-off is a vertical line, on the same quality scale as the plot's
    // horizontal one.
    if (series.cutOff && *series.cutOff >= bars.x.low && *series.cutOff <= bars.x.high) {
        SetColour(cr, palette::kBlack);
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, bars.X(*series.cutOff), bars.top);
        cairo_line_to(cr, bars.X(*series.cutOff), bars.bottom());
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

}  // namespace tessavo::report
