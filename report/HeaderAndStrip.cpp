/*
 * Draws the report's header band and its crop strip with cairo, and reports the height each needs
 * so the page can be sized before anything is drawn. HeaderLines builds the header's text once as
 * a list of lines. HeaderHeight counts those lines on a throwaway surface, and DrawHeader draws
 * the same list, so both must be given the same facts to agree. The strip places crops left to
 * right from the plots' left edge. Each crop sits in a grey frame with its role and frame number
 * beneath, and no further crops start once one passes the plots' right edge.
 */
#include <algorithm>
#include <memory>

#include "report/Axis.h"
#include "report/Drawing.h"
#include "report/ReportParts.h"

namespace tessavo::report {
namespace {

// Baseline of the title; the text lines below it step by kLineHeight.
constexpr double kHeaderTop = 36;
constexpr double kLineHeight = 19;
constexpr double kTextSize = 13;
// Number of written files listed before the rest collapse into one "… +n" line.
constexpr size_t kFilesShown = 4;
// Separator between items that share one line.
const std::string kGap = "   \u00b7   ";

// Any kind other than Colour or Mono takes the mosaic word; e.g. a mono layout with 12 significant
// bits gives the mono word, then ", 12 ", then the bits word.
std::string LayoutWords(const PixelLayout& layout, const ReportWords& words)
{
    const std::string kind = layout.kind == SampleKind::Colour ? words.colour
                             : layout.kind == SampleKind::Mono ? words.mono
                                                               : words.mosaic;
    return kind + ", " + std::to_string(layout.significantBits) + " " + words.bits;
}

// One line made of the frame total, then each fate's count and word in a fixed order; the damaged
// count is the size of notRead rather than a stored number.
std::string FateCounts(const ReportFacts& facts, const ReportSeries& series)
{
    const ReportWords& w = facts.words;
    std::string line = w.frames + ": " + std::to_string(series.positions);
    const std::pair<uint32_t, const std::string*> fates[] = {{series.kept, &w.kept},
                                                             {series.droppedOnFall, &w.droppedOnFall},
                                                             {series.droppedOutOfBounds, &w.droppedOutOfBounds},
                                                             {series.leftOutByQuality, &w.leftOutByQuality},
                                                             {static_cast<uint32_t>(series.notRead.size()),
                                                              &w.damaged}};
    for (const auto& [count, word] : fates)
        line += kGap + std::to_string(count) + " " + *word;
    return line;
}

/// `items` joined by kGap after `caption`, broken into lines no wider than the plots.
void Wrapped(cairo_t* cr, std::vector<std::string>& lines, const std::string& caption,
             const std::vector<std::string>& items)
{
    std::string line = caption + ": ";
    bool fresh = true;
    for (const std::string& item : items) {
        // The first item always joins the caption even if it is too wide, so no line holds only
        // the caption. A later item starts a new line when the joined text would be wider than
        // kPlotRight − kPlotLeft (1152 units).
        const std::string longer = fresh ? line + item : line + kGap + item;
        if (!fresh && TextWidth(cr, longer, kTextSize) > kPlotRight - kPlotLeft) {
            lines.push_back(line);
            // A continuation line begins with a four-space indent in place of the caption.
            line = "    " + item;
        } else {
            line = longer;
        }
        fresh = false;
    }
    // The last line is always pushed, so an empty item list still gives the bare caption line.
    lines.push_back(line);
}

// Line order: frame size (only when the input's width is positive), fate counts, run time, the
// wrapped settings, then the written files. The count of lines depends on text widths measured
// through `cr`.
std::vector<std::string> HeaderLines(cairo_t* cr, const ReportFacts& facts, const ReportSeries& series)
{
    const ReportWords& w = facts.words;
    std::vector<std::string> lines;
    if (facts.input.width > 0) {
        std::string size = w.frameSize + ": " + std::to_string(facts.input.width) + " \u00d7 " +
                           std::to_string(facts.input.height) + " " + w.pixelsUnit;
        if (facts.input.layout)
            size += kGap + w.pixels + ": " + LayoutWords(*facts.input.layout, w);
        lines.push_back(size);
    }
    lines.push_back(FateCounts(facts, series));
    lines.push_back(w.runTime + ": " + Decimal(facts.runSeconds, 1, w.decimalPoint) + " " + w.seconds);
    std::vector<std::string> settings;
    for (const auto& [name, value] : facts.changedSettings)
        settings.push_back(value.empty() ? name : name + " " + value);
    // With nothing changed, the settings line shows the defaults word instead of a caption with
    // nothing after it.
    if (settings.empty())
        settings.push_back(w.defaults);
    Wrapped(cr, lines, w.settings, settings);
    const RunOutcome& outcome = facts.outcome;
    // The bound is inclusive so that a fifth pass can add the overflow line; e.g. 7 files give 4
    // file lines and "… +3", while exactly 4 files give no overflow line.
    for (size_t i = 0; i < outcome.filesWritten.size() && i <= kFilesShown; ++i) {
        if (i == kFilesShown) {
            lines.push_back("    \u2026 +" + std::to_string(outcome.filesWritten.size() - kFilesShown));
            break;
        }
        // Only the first file carries the written caption; the rest are indented under it.
        std::string line = (i == 0 ? w.written + ": " : "    ") + outcome.filesWritten[i];
        // framesInFiles may be shorter than filesWritten; files past its end get no frame count.
        if (i < outcome.framesInFiles.size())
            line += " (" + std::to_string(outcome.framesInFiles[i]) + " " + w.framesInFile + ")";
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Measures on a private 1×1 image surface, so the height is known before the page's surface
// exists. A context is needed because wrapping the settings depends on text widths.
double HeaderHeight(const ReportFacts& facts, const ReportSeries& series)
{
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>
        scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), cairo_surface_destroy);
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(scratch.get()), cairo_destroy);
    const size_t lines = HeaderLines(cr.get(), facts, series).size();
    // Title band (kHeaderTop + 16), one kLineHeight for each line, and 8 below; e.g. 5 lines give
    // 36 + 16 + 95 + 8 = 155.
    return kHeaderTop + 16 + kLineHeight * static_cast<double>(lines) + 8;
}

void DrawHeader(cairo_t* cr, const ReportFacts& facts, const ReportSeries& series)
{
    SetColour(cr, palette::kBlack);
    // Without a title word, the input's name stands alone.
    const std::string title =
        facts.words.title.empty() ? facts.input.name : facts.words.title + ": " + facts.input.name;
    Text(cr, title, kPlotLeft - 64, kHeaderTop, 20, Weight::Bold);
    // The first line's baseline is one line height, less 4, below the 16-unit title band that
    // HeaderHeight also counts.
    double y = kHeaderTop + 16 + kLineHeight - 4;
    for (const std::string& line : HeaderLines(cr, facts, series)) {
        Text(cr, line, kPlotLeft - 64, y, kTextSize);
        y += kLineHeight;
    }
}

namespace {

constexpr double kStripTitle = 30;
constexpr double kStripLabels = 44;
constexpr double kCropGap = 32;

// Copies the packed RGB bytes into a cairo RGB24 surface. Each of its pixels is a 32-bit word with
// red in bits 16–23, green in 8–15 and blue in 0–7, and rows start `stride` bytes apart.
void DrawImage(cairo_t* cr, const RgbImage& image, double left, double top)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    // If cairo cannot make the surface, the image is skipped and only the grey frame drawn by the
    // caller remains.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Flush before writing pixel memory directly and mark it dirty afterwards, as cairo requires
    // for direct access.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* in = image.rgb.data();
    for (int32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < image.width; ++x, in += 3)
            row[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
    cairo_surface_mark_dirty(surface);
    cairo_set_source_surface(cr, surface, left, top);
    // Nearest filtering keeps crop pixels as sharp blocks when the context is scaled.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, left, top, image.width, image.height);
    cairo_fill(cr);
    cairo_surface_destroy(surface);
}

// Last, and any value outside the listed cases, ends up with the last word.
const std::string& RoleWord(CropRole role, const ReportWords& words)
{
    switch (role) {
    case CropRole::Best: return words.best;
    case CropRole::Median: return words.median;
    case CropRole::Worst: return words.worst;
    case CropRole::First: return words.first;
    case CropRole::Middle: return words.middle;
    case CropRole::Last: break;
    }
    return words.last;
}

// Returns 0 when there are no crops.
int32_t TallestCrop(const ReportFacts& facts)
{
    int32_t tallest = 0;
    for (const StripCrop& crop : facts.crops)
        tallest = std::max(tallest, crop.image.height);
    return tallest;
}

}  // namespace

// Title row, the tallest crop, two label rows, and 16 units of margin; e.g. a 100-high tallest
// crop gives 30 + 100 + 44 + 16 = 190.
double StripHeight(const ReportFacts& facts) { return kStripTitle + TallestCrop(facts) + kStripLabels + 16; }

void DrawStrip(cairo_t* cr, double top, const ReportFacts& facts)
{
    const ReportWords& words = facts.words;
    SetColour(cr, palette::kBlack);
    Text(cr, words.cropsTitle, kPlotLeft, top + 16, 14, Weight::Bold);
    // With no crops a note replaces the images, but the band still has the height StripHeight gave
    // it.
    if (facts.crops.empty()) {
        Text(cr, words.noCrops, kPlotLeft, top + kStripTitle + 16, kTextSize);
        return;
    }
    double left = kPlotLeft;
    const double imagesTop = top + kStripTitle;
    // The labels sit under the tallest crop, so every caption shares one row.
    const double labelsTop = imagesTop + TallestCrop(facts) + 18;
    for (const StripCrop& crop : facts.crops) {
        // Each slot is at least 150 wide so a narrow crop's labels have room; e.g. a 96-wide crop
        // still moves `left` on by 150 + 32.
        const double width = std::max<double>(crop.image.width, 150);
        SetColour(cr, palette::kLightGrey);
        // The grey rectangle is one unit larger on every side and shows as a border around the
        // image. It is filled even when the image is empty.
        cairo_rectangle(cr, left - 1, imagesTop - 1, crop.image.width + 2, crop.image.height + 2);
        cairo_fill(cr);
        if (!crop.image.empty())
            DrawImage(cr, crop.image, left, imagesTop);
        SetColour(cr, palette::kBlack);
        Text(cr, RoleWord(crop.role, words), left, labelsTop, kTextSize, Weight::Bold);
        std::string facts2 = words.frame + " " + std::to_string(crop.frameIndex);
        if (crop.quality)
            facts2 += kGap + words.qualityAxis + " " + Decimal(*crop.quality, 3, words.decimalPoint);
        Text(cr, facts2, left, labelsTop + 18, 12);
        left += width + kCropGap;
        // The test comes after drawing, so a crop that starts inside the plots can reach past
        // kPlotRight; only the crops after it are left out.
        if (left > kPlotRight)
            break;
    }
}

}  // namespace tessavo::report
