/*
 * Lays out and renders a whole report page through cairo, either to a PNG, SVG or PDF file or to
 * an in-memory ARGB32 buffer, and also encodes RGB images as PNG bytes. Plan builds the series and
 * works out the band heights once. Draw then stacks the header, the track plot, the sum plot, the
 * quality plots when present, and the crop strip at those same heights, so Plan and Draw must
 * agree on which bands appear. Every entry point checks cairo's status after drawing and reports
 * failure instead of returning its result.
 */
#include "report/ReportRender.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "report/Drawing.h"
#include "report/ReportParts.h"

namespace tessavo::report {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Layout worked out once and passed to Draw, so the series is built only once per render.
struct Page {
    ReportSeries series;
    double headerHeight = 0;
    PageSize size;
};

Page Plan(const ReportFacts& facts)
{
    Page page;
    page.series = BuildSeries(facts);
    page.headerHeight = HeaderHeight(facts, page.series);
    const int plots = HasQuality(page.series) ? 3 : 2;
    page.size.width = kPageWidth;
    // E.g. a 155-high header, three plot bands (900) and a 190-high strip give a page 1245 high;
    // ceil keeps the height a whole number for PNG.
    page.size.height = std::ceil(page.headerHeight + plots * kPlotBand + StripHeight(facts));
    return page;
}

void Draw(cairo_t* cr, const ReportFacts& facts, const Page& page)
{
    // The whole page is painted white before any band is drawn, since image surfaces start
    // zero-filled.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    DrawHeader(cr, facts, page.series);
    double top = page.headerHeight;
    DrawTrackPlot(cr, top, facts, page.series);
    top += kPlotBand;
    DrawSumPlot(cr, top, facts, page.series);
    top += kPlotBand;
    if (HasQuality(page.series)) {
        DrawQualityPlots(cr, top, facts, page.series);
        top += kPlotBand;
    }
    DrawStrip(cr, top, facts);
}

// Cairo errors stick to the context and surface, so one check after drawing catches a failure at
// any earlier step.
bool Finished(cairo_surface_t* surface, cairo_t* cr)
{
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Takes the text after the last dot and compares it case-insensitively. A '/' after that dot means
// the dot belongs to a folder, so there is no extension; e.g. "out/Run.PDF" gives Pdf,
// "a.d/report" gives nothing.
std::optional<ReportFormat> FormatOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "png")
        return ReportFormat::Png;
    if (extension == "svg")
        return ReportFormat::Svg;
    if (extension == "pdf")
        return ReportFormat::Pdf;
    return std::nullopt;
}

PageSize ReportPageSize(const ReportFacts& facts) { return Plan(facts).size; }

// Returns nullopt on success. SVG and PDF surfaces write to `path` as they draw, while PNG is
// drawn in memory and saved afterwards.
std::optional<WriteFailure> WriteReport(const std::string& path, const ReportFacts& facts)
{
    const std::optional<ReportFormat> format = FormatOf(path);
    if (!format)
        return WriteFailure::UnknownFormat;
    const Page page = Plan(facts);
    const double w = page.size.width;
    const double h = page.size.height;
    Surface surface(nullptr, cairo_surface_destroy);
    switch (*format) {
    case ReportFormat::Png:
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
        break;
    case ReportFormat::Svg: surface.reset(cairo_svg_surface_create(path.c_str(), w, h)); break;
    case ReportFormat::Pdf: surface.reset(cairo_pdf_surface_create(path.c_str(), w, h)); break;
    }
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return WriteFailure::CannotWrite;
    const Context cr(cairo_create(surface.get()), cairo_destroy);
    Draw(cr.get(), facts, page);
    if (!Finished(surface.get(), cr.get()))
        return WriteFailure::CannotWrite;
    // PNG is saved explicitly here; the vector surfaces complete their files when finished.
    if (*format == ReportFormat::Png &&
        cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        return WriteFailure::CannotWrite;
    // Finishing completes the SVG or PDF file, and the status check after it catches write errors
    // that only appear at that point.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return WriteFailure::CannotWrite;
    return std::nullopt;
}

// Returns a default ReportImage on any cairo failure. The scale is clamped to 0.05–8 and applied
// to the context, so drawing stays in page units; e.g. scale 0.5 on a 1280×1245 page gives 640×623
// pixels.
ReportImage RenderReport(const ReportFacts& facts, double scale)
{
    ReportImage image;
    const Page page = Plan(facts);
    scale = std::clamp(scale, 0.05, 8.0);
    image.width = static_cast<int32_t>(std::ceil(page.size.width * scale));
    image.height = static_cast<int32_t>(std::ceil(page.size.height * scale));
    image.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width);
    // The surface draws straight into image.pixels, zero-filled, with the stride cairo wants for
    // that width.
    image.pixels.assign(static_cast<size_t>(image.stride) * static_cast<size_t>(image.height), 0);
    Surface surface(cairo_image_surface_create_for_data(image.pixels.data(), CAIRO_FORMAT_ARGB32, image.width,
                                                        image.height, image.stride),
                    cairo_surface_destroy);
    const Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_scale(cr.get(), scale, scale);
    Draw(cr.get(), facts, page);
    // Flush so that all drawing has reached the pixel buffer before it is returned.
    cairo_surface_flush(surface.get());
    if (!Finished(surface.get(), cr.get()))
        return {};
    return image;
}

namespace {

// Stream callback: appends each chunk cairo hands over to the byte vector passed as the closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Returns empty bytes for an empty image or any cairo failure. Pixels are packed the same way as
// in DrawImage.
std::vector<uint8_t> EncodePng(const RgbImage& image)
{
    std::vector<uint8_t> bytes;
    if (image.empty())
        return bytes;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height),
                    cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return bytes;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const uint8_t* in = image.rgb.data();
    for (int32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < image.width; ++x, in += 3)
            row[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
    cairo_surface_mark_dirty(surface.get());
    // A failed stream write clears any partial bytes, so callers get either a complete PNG or
    // nothing.
    if (cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    return bytes;
}

}  // namespace tessavo::report
