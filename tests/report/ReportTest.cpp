// The run report: what it is given, what it draws, what it writes.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Child.h"
#include "TempDir.h"
#include "TextFiles.h"
#include "report/CropCollector.h"
#include "report/CropImage.h"
#include "report/ReportIndex.h"
#include "report/ReportRender.h"
#include "report/ReportSeries.h"
#include "report/SettingsChanges.h"

namespace tessavo::report {
namespace {

namespace fs = std::filesystem;

// Fixed English text for every label the tests set; Facts puts these into each report it builds,
// so the rendered page and its reference PNG draw the same words.
ReportWords EnglishWords()
{
    ReportWords w;
    w.title = "Run report";
    w.input = "input";
    w.frameSize = "frame size";
    w.pixels = "pixels";
    w.colour = "colour";
    w.mono = "mono";
    w.mosaic = "mosaic";
    w.bits = "bits";
    w.frames = "frames";
    w.kept = "kept";
    w.droppedOnFall = "dropped on a fall";
    w.droppedOutOfBounds = "dropped out of bounds";
    w.leftOutByQuality = "left out by quality";
    w.damaged = "damaged";
    w.runTime = "run time";
    w.seconds = "s";
    w.settings = "settings";
    w.defaults = "defaults";
    w.written = "written";
    w.framesInFile = "frames";
    w.frameAxis = "frame";
    w.timeAxis = "time";
    w.pixelsUnit = "px";
    w.trackTitle = "Centre";
    w.offsetAxis = "from median";
    w.x = "x";
    w.y = "y";
    w.wholeFrameSearch = "whole-frame search";
    w.sumTitle = "Window sum";
    w.sumAxis = "sum";
    w.dropThreshold = "drop threshold";
    w.marked = "marked";
    w.qualityTitle = "Quality";
    w.qualityAxis = "quality";
    w.cutOff = "cut-off";
    w.histogramTitle = "Histogram";
    w.countAxis = "frames";
    w.cropsTitle = "Crops";
    w.best = "best";
    w.median = "median";
    w.worst = "worst";
    w.first = "first";
    w.middle = "middle";
    w.last = "last";
    w.frame = "frame";
    w.noCrops = "no crops";
    return w;
}

/// The centre moves up and down by turns, so that no three frames' points
/// lie on one line (Cairo joins collinear segments of a path).
int32_t Zigzag(uint32_t i)
{
    // The sign alternates with the parity of i, so each segment turns against the last. For
    // example, i = 0..5 gives 1, -2, 3, -1, 1, -3.
    return i % 2 == 0 ? 1 + static_cast<int32_t>(i % 4) : -1 - static_cast<int32_t>(i % 3);
}

// These frame indices have fixed roles in Facts. The tests use them to find the frames on either
// side of each one.
constexpr uint32_t kDamaged = 5;
constexpr uint32_t kFell = 10;
constexpr uint32_t kOutside = 15;

/// `count` positions: frame 5 damaged, 10 dropped on a fall, 15 out of
/// bounds, the rest kept with a quality that falls with the index and the
/// three of least quality left out by it.
ReportFacts Facts(uint32_t count)
{
    ReportFacts facts;
    facts.words = EnglishWords();
    // At 0.5, every drop threshold the tests expect is half the window sum of the last accepted
    // frame.
    facts.plot.dropFallFactor = 0.5f;
    facts.input.name = "jupiter.ser";
    facts.input.width = 640;
    facts.input.height = 480;
    // This is the layout that the crop test shows mapping the sample 4095 to 255.
    facts.input.layout = PixelLayout::Of(SampleKind::Mono, 2, 12);
    RunOutcome& outcome = facts.outcome;
    for (uint32_t i = 0; i < count; ++i) {
        FrameRecord record;
        record.frameIndex = i;
        record.centerX = 300 + Zigzag(i);
        // Zigzag(i + 1) has the opposite sign to Zigzag(i), so y moves against x from frame to
        // frame.
        record.centerY = 200 - Zigzag(i + 1);
        // Kept sums stay within a few thousand of 100000, so any threshold is at least half of
        // 96000.
        record.windowSum = 100000 + 1000 * Zigzag(i);
        // Quality falls by 0.01 a frame: frame 0 has 1.0 and frame 49 of 50 has 0.51.
        record.quality = 1.0 - 0.01 * i;
        if (i == kDamaged) {
            // The record is reset to its defaults, so the damaged frame carries no centre, sum or
            // quality. Only its index and state remain.
            record = FrameRecord{};
            record.frameIndex = i;
            record.state = FrameState::Damaged;
            record.verdict = FrameVerdict::NotRead;
        } else if (i == kFell) {
            // A sum of 20000 is far below half of its neighbours' sums (48000 or more), so this
            // frame is the fall.
            record.windowSum = 20000;
            record.marked = record.dropped = true;
            record.verdict = FrameVerdict::DroppedOnFall;
            record.quality.reset();
        } else if (i == kOutside) {
            record.dropped = true;
            record.verdict = FrameVerdict::DroppedOutOfBounds;
            record.quality.reset();
        } else if (i + 3 >= count) {
            record.verdict = FrameVerdict::LeftOutByQuality;
        }
        outcome.frames.push_back(record);
    }
    QualitySummary quality;
    quality.best = 1.0;
    // With count 50 this is 0.51, the quality of the last frame.
    quality.worst = 1.0 - 0.01 * (count - 1);
    // With count 50 this is 0.54, the quality of frame 46, the lowest one not left out.
    quality.cutOff = 1.0 - 0.01 * (count - 4);
    outcome.quality = quality;
    outcome.frameCount = count;
    outcome.framesProcessed = count;
    outcome.filesWritten = {"/captures/jupiter_crop.ser"};
    // The frames written are count less the damaged, fallen, out-of-bounds and three left-out
    // frames. For 50 frames that is 44.
    outcome.framesInFiles = {count - 6};
    facts.changedSettings = {{"--crop-width", "200"}, {"--drop-on-fall", ""}};
    // Searches of the whole frame happen at the start and on the frame after the fall.
    facts.wholeFrameSearches = {0, kFell + 1};
    facts.runSeconds = 12.25;
    return facts;
}

TEST(ReportSeriesTest, SeriesHoldEveryTrackedFrameRelativeToTheMedianWithTheTrackersDropThreshold)
{
    const ReportFacts facts = Facts(50);
    const ReportSeries series = BuildSeries(facts);
    EXPECT_EQ(series.positions, 50u);
    EXPECT_EQ(series.lastIndex, 49u);
    EXPECT_EQ(series.notRead, std::vector<uint32_t>{kDamaged});
    // 49 tracked frames means every position except the damaged frame 5. 44 kept is 50 minus the
    // six frames that are not written.
    ASSERT_EQ(series.tracked.size(), 49u);
    EXPECT_EQ(series.kept, 44u);
    EXPECT_EQ(series.droppedOnFall, 1u);
    EXPECT_EQ(series.droppedOutOfBounds, 1u);
    EXPECT_EQ(series.leftOutByQuality, 3u);

    std::vector<double> xs;
    for (const FrameRecord& r : facts.outcome.frames)
        if (r.state == FrameState::Whole)
            xs.push_back(r.centerX);
    // The median is taken over whole frames only, so the damaged frame's default centre cannot
    // pull it.
    const double medianX = MedianOf(xs);
    EXPECT_EQ(series.medianX, medianX);
    for (const TrackedFrame& frame : series.tracked) {
        SCOPED_TRACE(frame.frameIndex);
        const FrameRecord& record = facts.outcome.frames[frame.frameIndex];
        EXPECT_EQ(frame.dx, record.centerX - medianX);
        EXPECT_EQ(frame.dy, record.centerY - series.medianY);
        EXPECT_EQ(frame.verdict, record.verdict);
        // The tracker compares each frame with the last one it accepted: the
        // frame after the fall with the frame before it, not with the fall.
        const uint32_t accepted = frame.frameIndex == kFell + 1      ? kFell - 1
                                  : frame.frameIndex == kDamaged + 1 ? kDamaged - 1
                                                                     : frame.frameIndex - 1;
        // Frame 0 has no accepted frame before it, so it has no threshold to compare against.
        if (frame.frameIndex == 0)
            EXPECT_FALSE(frame.dropThreshold);
        else
            EXPECT_DOUBLE_EQ(*frame.dropThreshold, facts.outcome.frames[accepted].windowSum * 0.5);
    }
    EXPECT_EQ(series.cutOff, facts.outcome.quality->cutOff);
    uint32_t counted = 0;
    for (uint32_t n : series.quality.counts)
        counted += n;
    EXPECT_EQ(counted, 47u);  // every frame with a quality, the left-out ones too
    EXPECT_DOUBLE_EQ(series.quality.high, 1.0);
    // The histogram spans from the best quality (frame 0) to the lowest one present (frame 49).
    EXPECT_DOUBLE_EQ(series.quality.low, 0.51);
}

TEST(ReportSeriesTest, AFullFrameRunsFirstPictureOnlySetsTheReference)
{
    ReportFacts facts = Facts(8);
    // In full-frame mode, frame 1 has no threshold either. Frame 2's threshold is half of frame
    // 1's sum, not frame 0's.
    facts.plot.fullFrameMode = true;
    const ReportSeries series = BuildSeries(facts);
    // Frames 0 to 2 come before the damaged frame, so tracked[i] is frame i here.
    EXPECT_FALSE(series.tracked[0].dropThreshold);
    EXPECT_FALSE(series.tracked[1].dropThreshold);
    EXPECT_DOUBLE_EQ(*series.tracked[2].dropThreshold, facts.outcome.frames[1].windowSum * 0.5);
}

TEST(ReportSeriesTest, ChangedSettingsAreThoseThatDifferFromTheDefaults)
{
    const std::map<Field, std::string> texts = {{Field::CropWidth, "200"},        {Field::CropHeight, "40"},
                                                {Field::BrightnessFactor, "0.5"}, {Field::FallFactor, " 0,7"},
                                                {Field::OutputStem, "/x/y_crop"}, {Field::BestFrames, "25%"}};
    // The test expects only width, fall factor and best frames to differ. CropHeight "40",
    // BrightnessFactor "0.5" and the output stem must count as defaults and be left out.
    EXPECT_EQ(ChangedFields(texts), (std::vector<Field>{Field::CropWidth, Field::FallFactor, Field::BestFrames}));
    // Only switches set to true are returned. The one set to false is dropped.
    EXPECT_EQ(SwitchesOn({{Switch::DropOnFall, true}, {Switch::PerChannel, false}, {Switch::FullFrame, true}}),
              (std::vector<Switch>{Switch::DropOnFall, Switch::FullFrame}));
}

/// A width × height crop of one layout, every sample `value`.
struct CropBlock {
    // The view points into these bytes, so the block must live as long as any use of its view.
    std::vector<uint8_t> bytes;
    DibView view;
};
CropBlock Crop(int32_t width, int32_t height, PixelLayout layout, uint16_t value)
{
    CropBlock block;
    // Rows are packed with no padding: the stride is exactly width times the bytes of a pixel.
    const size_t stride = static_cast<size_t>(width) * layout.bytesPerPixel();
    block.bytes.resize(stride * static_cast<size_t>(height));
    // The loop steps one sample at a time. A two-byte value is copied in the host's byte order.
    for (size_t i = 0; i < block.bytes.size(); i += layout.bytesPerSample) {
        if (layout.bytesPerSample == 1)
            block.bytes[i] = static_cast<uint8_t>(value);
        else
            std::memcpy(&block.bytes[i], &value, 2);
    }
    block.view = DibView{block.bytes.data(), width, height, stride, layout, false};
    return block;
}

TEST(CropImageTest, EveryLayoutBecomesEightBitRgbNoLargerThanTheStripsPlace)
{
    struct Case {
        PixelLayout layout;
        uint16_t sample;
        uint8_t shown;
        int32_t width;
        int32_t shownWidth;
    };
    // The expected values follow from the bit depth: 12-bit 4095 becomes 255, the top byte of
    // 16-bit 0x1234 becomes 0x12, and 10-bit 512 becomes 128. Widths of 321 and 1000 are shrunk to
    // 161 and 250, while 320 is left as it is.
    const Case cases[] = {
        {PixelLayout::Bgr24(), 77, 77, 40, 40},
        {PixelLayout::Of(SampleKind::Mono, 1, 8), 200, 200, 320, 320},
        {PixelLayout::Of(SampleKind::Mono, 2, 12), 4095, 255, 321, 161},
        {PixelLayout::Of(SampleKind::Mosaic, 2, 16), 0x1234, 0x12, 1000, 250},
        {PixelLayout::Of(SampleKind::Colour, 2, 10), 512, 128, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const CropBlock crop = Crop(c.width, 6, c.layout, c.sample);
        const RgbImage image = ToRgb(crop.view);
        EXPECT_EQ(image.width, c.shownWidth);
        // The output holds three bytes a pixel with no row padding.
        ASSERT_EQ(image.rgb.size(), static_cast<size_t>(image.width * image.height * 3));
        EXPECT_EQ(image.rgb.front(), c.shown);
        EXPECT_EQ(image.rgb.back(), c.shown);
    }
    // An empty view gives an empty image, not a failure.
    EXPECT_TRUE(ToRgb(DibView{}).empty());
}

TEST(CropCollectorTest, KeepsABoundedFewAndPicksTheBestMedianAndWorstByTheFinalQuality)
{
    // The one-pass sharpness and the final quality rank the frames alike;
    // the sharpest frame comes in the middle of the run.
    constexpr uint32_t kFrames = 5000;
    // Quality rises linearly from 0 at frame 0 to 1 at frame 2500, then falls again.
    const auto quality = [](uint32_t i) { return 1.0 - std::abs(static_cast<double>(i) - 2500.0) / 2500.0; };
    CropCollector collector;
    RunOutcome outcome;
    size_t mostHeld = 0;
    for (uint32_t i = 0; i < kFrames; ++i) {
        // Each crop's value is its frame index mod 251, which fits in a byte. The final check uses
        // it to tell which frame a strip crop came from.
        const CropBlock crop = Crop(4, 4, PixelLayout::Bgr24(), static_cast<uint16_t>(i % 251));
        // The sharpness passed in is the quality scaled by 7. It is a different scale but gives
        // the same ranking.
        collector.KeptCrop(i, crop.view, quality(i) * 7);
        // The peak is recorded after every frame, so the bound must hold throughout the run, not
        // only at its end.
        mostHeld = std::max(mostHeld, collector.held());
        FrameRecord record;
        record.frameIndex = i;
        record.quality = quality(i);
        outcome.frames.push_back(record);
    }
    EXPECT_LE(mostHeld, kSpacedCandidates + 2 * kExtremes + 1);
    const std::vector<StripCrop> strip = collector.Strip(outcome);
    ASSERT_EQ(strip.size(), 3u);
    EXPECT_EQ(strip[0].role, CropRole::Best);
    EXPECT_EQ(strip[0].frameIndex, 2500u);
    EXPECT_EQ(strip[2].role, CropRole::Worst);
    EXPECT_EQ(strip[2].frameIndex, 0u);  // the first of the two of quality 0
    EXPECT_EQ(strip[1].role, CropRole::Median);
    EXPECT_NEAR(*strip[1].quality, 0.5, 0.03);
    for (const StripCrop& crop : strip)
        EXPECT_EQ(crop.image.rgb[0], crop.frameIndex % 251) << "the crop of its own frame";
}

TEST(CropCollectorTest, WithoutQualityTheStripIsTheFirstMiddleAndLastKept)
{
    for (uint32_t frames : {1u, 2u, 64u, 1000u}) {
        SCOPED_TRACE(frames);
        CropCollector collector;
        for (uint32_t i = 0; i < frames; ++i) {
            const CropBlock crop = Crop(2, 2, PixelLayout::Bgr24(), static_cast<uint16_t>(i % 251));
            // Indices start at 100, so the strip's indices must come from KeptCrop and not from
            // the order of arrival. Passing nullopt gives no sharpness.
            collector.KeptCrop(100 + i, crop.view, std::nullopt);
        }
        // An empty outcome holds no qualities, so the strip falls back to first, middle and last.
        const std::vector<StripCrop> strip = collector.Strip(RunOutcome{});
        // With fewer than three kept frames, the strip has one crop for each frame.
        ASSERT_EQ(strip.size(), std::min(frames, 3u));
        EXPECT_EQ(strip[0].role, CropRole::First);
        EXPECT_EQ(strip[0].frameIndex, 100u);
        if (frames < 3)
            continue;
        // Within one stride of the spaced candidates of the true middle and end.
        const double stride = std::max(1.0, frames / static_cast<double>(kSpacedCandidates / 2));
        EXPECT_NEAR(strip[1].frameIndex, 100 + frames / 2, stride);
        EXPECT_NEAR(strip[2].frameIndex, 100 + frames - 1, stride);
        EXPECT_EQ(strip[2].role, CropRole::Last);
    }
    EXPECT_TRUE(CropCollector{}.Strip(RunOutcome{}).empty());
}

ReportFacts FactsWithCrops(uint32_t count)
{
    ReportFacts facts = Facts(count);
    // The three crops are flat grey at 220, 140 and 60. This lets the render test find each one by
    // its value.
    for (auto [role, index, value] : {std::tuple{CropRole::Best, 0u, 220}, std::tuple{CropRole::Median, 20u, 140},
                                      std::tuple{CropRole::Worst, 49u, 60}}) {
        const CropBlock crop = Crop(64, 48, PixelLayout::Bgr24(), static_cast<uint16_t>(value));
        facts.crops.push_back(StripCrop{role, index, facts.outcome.frames[index].quality, ToRgb(crop.view)});
    }
    return facts;
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

/// The share of pixels of `image` that differ from the PNG at `path` by more
/// than `tolerance` in a channel; 1 when the sizes differ.
double DifferingShare(const ReportImage& image, const std::string& path, int tolerance)
{
    // A missing or unreadable PNG, or a size that differs, counts as every pixel differing.
    SurfacePtr golden(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(golden.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(golden.get()) != image.width ||
        cairo_image_surface_get_height(golden.get()) != image.height)
        return 1;
    const uint8_t* data = cairo_image_surface_get_data(golden.get());
    const int stride = cairo_image_surface_get_stride(golden.get());
    size_t differing = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Both images hold four bytes a pixel. Only the first three channels are compared.
                const int a = image.pixels[static_cast<size_t>(y * image.stride + x * 4 + c)];
                const int b = data[y * stride + x * 4 + c];
                if (std::abs(a - b) > tolerance) {
                    ++differing;
                    // The break counts a pixel once, however many of its channels differ.
                    break;
                }
            }
    return static_cast<double>(differing) / (static_cast<double>(image.width) * image.height);
}

TEST(ReportRenderTest, ThePageAtAFixedSizeMatchesItsReferenceWithinATolerance)
{
    // At scale 0.5 the page is 640 pixels wide.
    const ReportImage image = RenderReport(FactsWithCrops(50), 0.5);
    ASSERT_EQ(image.width, 640);
    // With this variable set, the reference is rewritten from this very render, so the comparison
    // after it passes.
    if (std::getenv("TESSAVO_UPDATE_GOLDEN")) {
        SurfacePtr surface(cairo_image_surface_create_for_data(const_cast<uint8_t*>(image.pixels.data()),
                                                               CAIRO_FORMAT_ARGB32, image.width, image.height,
                                                               image.stride),
                           cairo_surface_destroy);
        ASSERT_EQ(cairo_surface_write_to_png(surface.get(), REPORT_GOLDEN), CAIRO_STATUS_SUCCESS);
    }
    // Fonts and antialiasing differ a little between library versions; a
    // lost series, axis or crop changes far more than this.
    EXPECT_LT(DifferingShare(image, REPORT_GOLDEN, 48), 0.02);

    // The crops stand in the strip with their own colours, at 1:1.
    const ReportFacts facts = FactsWithCrops(50);
    const ReportImage full = RenderReport(facts, 1);
    // The lambda reads the first byte of a pixel. The crops are grey, so any channel shows their
    // value.
    const auto pixel = [&](int x, int y) { return full.pixels[static_cast<size_t>(y * full.stride + x * 4)]; };
    const int stripTop = full.height - (30 + 48 + 44 + 16) + 30;
    // This samples the middle of the first 64 × 48 crop, 32 right and 24 down from its corner.
    EXPECT_EQ(pixel(96 + 32, stripTop + 24), 220);
    // The second sample should show the median crop's grey.
    EXPECT_EQ(pixel(96 + 150 + 32 + 32, stripTop + 24), 140);
}

TEST(ReportRenderTest, WritesEachFormatByItsExtensionAndTellsWhyWhenItCannot)
{
    test::TempDir dir;
    const ReportFacts facts = FactsWithCrops(50);
    // "r.PDF" checks that the extension is matched regardless of case.
    const std::pair<const char*, std::string> signatures[] = {{"r.png", "\x89PNG"},
                                                              {"r.PDF", "%PDF"},
                                                              {"r.svg", "<?xml"}};
    for (const auto& [name, signature] : signatures) {
        SCOPED_TRACE(name);
        // An empty result means the file was written.
        EXPECT_FALSE(WriteReport(dir.file(name), facts));
        EXPECT_EQ(test::ReadText(dir.path() / name).substr(0, signature.size()), signature);
    }
    EXPECT_EQ(WriteReport(dir.file("r.txt"), facts), WriteFailure::UnknownFormat);
    // A name ending in a slash has no extension, so it is refused as an unknown format.
    EXPECT_EQ(WriteReport(dir.file("r.png/"), facts), WriteFailure::UnknownFormat);
    // A missing folder gives CannotWrite for every format, not UnknownFormat.
    for (const char* name : {"missing/r.png", "missing/r.svg", "missing/r.pdf"})
        EXPECT_EQ(WriteReport(dir.file(name), facts), WriteFailure::CannotWrite) << name;
}

// One stroked path as the helper script reports it: colour, whether it is dashed, how many
// subpaths it starts, and the x of each point.
struct SvgPath {
    std::string stroke;
    bool dashed = false;
    int moves = 0;
    std::vector<double> xs;
};

std::vector<SvgPath> StrokedPaths(const std::string& svg)
{
    // Each line of the script's output reads "stroke dashed=… moves=… xs=a,b,c".
    test::ChildResult read = test::Run({PYTHON3, SVG_SERIES, svg});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    std::vector<SvgPath> paths;
    std::istringstream lines(read.out);
    std::string line;
    while (std::getline(lines, line)) {
        SvgPath path;
        std::istringstream words(line);
        std::string dashed, moves, xs;
        words >> path.stroke >> dashed >> moves >> xs;
        path.dashed = dashed == "dashed=1";
        // substr(6) skips "moves=", and substr(3) below skips "xs=".
        path.moves = std::stoi(moves.substr(6));
        std::istringstream numbers(xs.substr(3));
        for (std::string x; std::getline(numbers, x, ',');)
            path.xs.push_back(std::stod(x));
        paths.push_back(path);
    }
    return paths;
}

TEST(ReportRenderTest, TheSvgParsesAndHoldsEverySeriesWithItsGap)
{
    test::TempDir dir;
    const std::string svg = dir.file("r.svg");
    ASSERT_FALSE(WriteReport(svg, FactsWithCrops(50)));
    const std::vector<SvgPath> paths = StrokedPaths(svg);
    // The palette's blue and orange as Cairo writes them.
    const std::string blue = "rgb(0%,44.705882%,69.803922%)";
    const std::string orange = "rgb(90.196078%,62.352941%,0%)";
    const auto series = [&](const std::string& stroke, bool dashed) {
        std::vector<SvgPath> found;
        for (const SvgPath& p : paths)
            if (p.stroke == stroke && p.dashed == dashed && p.xs.size() > 40)
                found.push_back(p);
        return found;
    };
    // x and the sum in blue, y in orange: one point a tracked frame (49 of
    // 50), broken in two at the damaged frame. The frames are far apart
    // enough to have a column each.
    const std::vector<SvgPath> blues = series(blue, false);
    ASSERT_EQ(blues.size(), 2u);
    for (const SvgPath& p : blues) {
        EXPECT_EQ(p.xs.size(), 49u);
        // Two moves means the line is broken once, at the damaged frame.
        EXPECT_EQ(p.moves, 2);
    }
    const std::vector<SvgPath> oranges = series(orange, false);
    ASSERT_EQ(oranges.size(), 1u);
    // y is drawn at the same columns as x, one for each tracked frame.
    EXPECT_EQ(oranges[0].xs, blues[0].xs);
    // The drop threshold: every frame but the first, which has none.
    const std::vector<SvgPath> threshold = series("rgb(0%,0%,0%)", true);
    ASSERT_EQ(threshold.size(), 1u);
    // 48 points are the 49 tracked frames minus frame 0, which has no threshold.
    EXPECT_EQ(threshold[0].xs.size(), 48u);
    // The frames' x spreads over the plot: frame 0 at its left edge, the last at its right.
    EXPECT_NEAR(blues[0].xs.front(), 96.5, 1);
    EXPECT_NEAR(blues[0].xs.back(), 1248, 1.5);
}

TEST(ReportIndexTest, TheIndexLinksEveryReportAndEscapesEveryName)
{
    IndexWords words{"Reports", "input", "best crop", "frames kept", "quality median", "report", "-"};
    const CropBlock crop = Crop(8, 8, PixelLayout::Bgr24(), 99);
    // The first row tests escaping of markup characters and quotes. The second tests spaces and
    // '#' in a link. The third is a report that was not written.
    const std::vector<IndexRow> rows = {
        {"night/a<b>&\"c'.ser", "a<b>&\"c'_report.png", ToRgb(crop.view), 120, 0.8126, true},
        {"b.avi", "b report #2.svg", std::nullopt, 0, std::nullopt, true},
        {"broken.avi", "broken_report.png", std::nullopt, 0, std::nullopt, false},
    };
    const std::string html = IndexPage(rows, words);
    // In text, names are escaped as HTML entities. In href attributes they are percent-encoded
    // instead.
    EXPECT_NE(html.find("<td>night/a&lt;b&gt;&amp;&quot;c&#39;.ser</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("a<b>"), std::string::npos);
    EXPECT_NE(html.find("href=\"a%3Cb%3E%26%22c%27_report.png\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"b%20report%20%232.svg\""), std::string::npos) << html;
    EXPECT_EQ(html.find("broken_report"), std::string::npos) << "no link to a report not written";
    // The best crop is embedded as a base64 PNG inside the page.
    EXPECT_NE(html.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
    // The frame count is shown as is, and the median quality is rounded to three decimals: 0.8126
    // becomes 0.813.
    EXPECT_NE(html.find("<td>120</td><td>0.813</td>"), std::string::npos) << html;
    size_t links = 0;
    // Each match moves past its own start, so each link is counted once. Only the two written
    // reports are linked.
    for (size_t at = 0; (at = html.find("<a href=", at)) != std::string::npos; ++at)
        ++links;
    EXPECT_EQ(links, 2u);
}

}  // namespace
}  // namespace tessavo::report
