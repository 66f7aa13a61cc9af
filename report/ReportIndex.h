#pragma once
/// @file The web page that lists the reports of several inputs side by side.

#include <optional>
#include <string>
#include <vector>

#include "report/ReportFacts.h"

namespace tessavo::report {

struct IndexRow {
    std::string input;                 ///< as the user named it
    std::string reportFile;            ///< relative to the page's folder
    std::optional<RgbImage> bestCrop;  ///< the strip's first crop, embedded as a thumbnail
    uint32_t framesKept = 0;
    std::optional<double> qualityMedian;
    bool written = true;  ///< false: the run wrote no report (the cell says so)
};

/// The page's words (the page itself is written in the command line's language).
struct IndexWords {
    std::string title;
    std::string input;
    std::string bestCrop;
    std::string framesKept;
    std::string qualityMedian;
    std::string report;  ///< the link's text
    std::string none;    ///< a cell without a value
};

/// The row of a report drawn from `facts`, linking `reportFile`.
IndexRow RowOf(const ReportFacts& facts, std::string reportFile);

/// `text` with &, <, >, " and ' replaced by their character references.
std::string HtmlEscape(const std::string& text);
/// `path` with every byte but unreserved ones and '/' percent-encoded, for a link.
std::string UrlEscape(const std::string& path);

/// The page's HTML: a table a row an input, in the given order.
std::string IndexPage(const std::vector<IndexRow>& rows, const IndexWords& words);

}  // namespace tessavo::report
