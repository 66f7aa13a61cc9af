#pragma once
/// @file The run report: one page drawn with Cairo, written as PNG, SVG or
/// PDF by the file's extension, or drawn into memory for a window to show.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/ReportFacts.h"

namespace tessavo::report {

enum class ReportFormat {
    Png,  ///< 1280 pixels wide
    Svg,  ///< 1280 points wide, text as outlines
    Pdf,  ///< one page 1280 points wide
};

/// The format a file name asks for by its extension (any case); nullopt for
/// any other.
std::optional<ReportFormat> FormatOf(const std::string& path);

/// The page's size in units (PNG pixels, SVG and PDF points).
struct PageSize {
    double width = 0;
    double height = 0;
};
PageSize ReportPageSize(const ReportFacts& facts);

enum class WriteFailure {
    UnknownFormat,  ///< not .png, .svg or .pdf
    CannotWrite,    ///< the file could not be created or written
};

/// Writes the report of `facts` to `path`, replacing it. Returns the
/// failure, nullopt on success.
std::optional<WriteFailure> WriteReport(const std::string& path, const ReportFacts& facts);

/// The report in memory, `scale` pixels a unit: premultiplied ARGB, one
/// native-endian uint32_t a pixel (Cairo's ARGB32, which is QImage's
/// Format_ARGB32_Premultiplied), rows top first, `stride` bytes apart.
struct ReportImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;
};
ReportImage RenderReport(const ReportFacts& facts, double scale = 1);

/// `image` as a PNG file's bytes, for a thumbnail embedded in a web page;
/// empty when it cannot be encoded.
std::vector<uint8_t> EncodePng(const RgbImage& image);

}  // namespace tessavo::report
