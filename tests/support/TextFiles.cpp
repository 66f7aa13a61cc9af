/*
 * Reads a file whole in binary mode and splits text into lines and into cells at a separator;
 * ReadCsv combines these to give a CSV file's data rows without its header.
 */
#include "TextFiles.h"

#include <fstream>
#include <sstream>

namespace tessavo::test {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened inserts nothing, so the result is empty.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    // getline drops only '\n', so a CRLF line keeps its '\r'; a last line without a line end is
    // still kept.
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    // getline drops a trailing empty cell: "a,,b" gives "a", "", "b", but "a,b," gives only "a",
    // "b".
    while (std::getline(stream, cell, separator))
        cells.push_back(cell);
    return cells;
}

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path)
{
    std::vector<std::string> lines = Lines(ReadText(path));
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i)
        rows.push_back(Split(lines[i], ','));
    return rows;
}

}  // namespace tessavo::test
