/*
 * Builds a standalone HTML index page with one table row per input. A row holds the input's name,
 * a thumbnail of its first strip crop inlined as a base64 PNG data URL, its kept-frame count, its
 * quality median and a link to its report. RowOf condenses a run's facts into an IndexRow, Row
 * turns that into HTML, and IndexPage wraps the rows after a header row. All shown text goes
 * through HtmlEscape, and the link's path goes through UrlEscape first, then HtmlEscape.
 */
#include "report/ReportIndex.h"

#include "report/Axis.h"
#include "report/ReportRender.h"

namespace tessavo::report {

// framesKept counts the outcome's records whose verdict is Kept. The thumbnail is taken only when
// the first crop has pixels; otherwise the cell shows the none word.
IndexRow RowOf(const ReportFacts& facts, std::string reportFile)
{
    IndexRow row;
    row.input = facts.input.name;
    row.reportFile = std::move(reportFile);
    if (!facts.crops.empty() && !facts.crops.front().image.empty())
        row.bestCrop = facts.crops.front().image;
    for (const FrameRecord& record : facts.outcome.frames)
        row.framesKept += record.verdict == FrameVerdict::Kept ? 1 : 0;
    if (facts.outcome.quality)
        row.qualityMedian = facts.outcome.quality->median;
    return row;
}

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Every other byte becomes '%' and two uppercase hex digits, so a multibyte UTF-8 character gives
// one escape per byte; e.g. a space becomes %20.
std::string UrlEscape(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// Standard alphabet with '=' padding: every 3 bytes become 4 digits, and a final group of 1 or 2
// bytes gives 2 or 3 digits plus padding. E.g. 4 bytes give 8 characters ending in "==".
std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

std::string Row(const IndexRow& row, const IndexWords& words)
{
    std::string html = "<tr><td>" + HtmlEscape(row.input) + "</td><td>";
    // If encoding fails, the bytes are empty and the cell shows the none word, just as when there
    // is no crop.
    const std::vector<uint8_t> png = row.bestCrop ? EncodePng(*row.bestCrop) : std::vector<uint8_t>{};
    html += png.empty() ? HtmlEscape(words.none)
                        : "<img class=\"thumb\" alt=\"" + HtmlEscape(words.bestCrop) +
                              "\" src=\"data:image/png;base64," + Base64(png) + "\">";
    html += "</td><td>" + std::to_string(row.framesKept) + "</td><td>";
    // The median is always written with three decimals and a '.' point, since IndexWords has no
    // decimal point of its own.
    html += row.qualityMedian ? Decimal(*row.qualityMedian, 3, ".") : HtmlEscape(words.none);
    html += "</td><td>";
    // A row whose run wrote no report gets the none word instead of a link.
    html += row.written
                ? "<a href=\"" + HtmlEscape(UrlEscape(row.reportFile)) + "\">" + HtmlEscape(words.report) + "</a>"
                : HtmlEscape(words.none);
    return html + "</td></tr>\n";
}

}  // namespace

std::string IndexPage(const std::vector<IndexRow>& rows, const IndexWords& words)
{
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(words.title) +
                       "</title>\n<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                       "td,th{border:1px solid #bbb;padding:4px 8px;text-align:left}"
                       "img.thumb{max-width:160px;max-height:160px;image-rendering:pixelated}</style>"
                       "</head>\n<body><h1>" +
                       HtmlEscape(words.title) + "</h1>\n<table>\n<tr><th>" + HtmlEscape(words.input) +
                       "</th><th>" + HtmlEscape(words.bestCrop) + "</th><th>" + HtmlEscape(words.framesKept) +
                       "</th><th>" + HtmlEscape(words.qualityMedian) + "</th><th>" + HtmlEscape(words.report) +
                       "</th></tr>\n";
    for (const IndexRow& row : rows)
        html += Row(row, words);
    return html + "</table>\n</body></html>\n";
}

}  // namespace tessavo::report
