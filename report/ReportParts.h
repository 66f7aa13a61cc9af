#pragma once
/// @file The report's parts, each drawn into its band of the page. Internal
/// to report/: ReportRender.h puts them together.

#include <cairo.h>

#include "report/ReportFacts.h"
#include "report/ReportSeries.h"

namespace tessavo::report {

/// The page is kPageWidth units wide (pixels in a PNG, points in SVG and PDF).
inline constexpr double kPageWidth = 1280;
inline constexpr double kPlotLeft = 96;
inline constexpr double kPlotRight = kPageWidth - 32;
/// A frame plot's band: its title row, the box, the x axis's labels below.
inline constexpr double kPlotBand = 300;
inline constexpr double kPlotHeight = 200;

/// The height the header takes for `facts`.
double HeaderHeight(const ReportFacts& facts, const ReportSeries& series);
void DrawHeader(cairo_t* cr, const ReportFacts& facts, const ReportSeries& series);

void DrawTrackPlot(cairo_t* cr, double top, const ReportFacts& facts, const ReportSeries& series);
void DrawSumPlot(cairo_t* cr, double top, const ReportFacts& facts, const ReportSeries& series);
/// The quality per frame and its histogram, side by side; only for a run
/// whose frames have a quality.
void DrawQualityPlots(cairo_t* cr, double top, const ReportFacts& facts, const ReportSeries& series);
bool HasQuality(const ReportSeries& series);

double StripHeight(const ReportFacts& facts);
void DrawStrip(cairo_t* cr, double top, const ReportFacts& facts);

}  // namespace tessavo::report
