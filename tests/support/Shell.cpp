/*
 * Runs a command line through the shell with popen, taking standard output from the pipe and
 * standard error from a temporary file that the shell redirects into. The remaining functions read
 * a file whole and split text into lines, cells and CSV rows.
 */
#include "Shell.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessavo::test {

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    // stderr goes to a file of its own: read through a second pipe while the
    // first is drained, a full pipe could hold the child up.
    std::string errPath = (std::filesystem::temp_directory_path() / "tessavo-stderr-XXXXXX").string();
    // mkstemp creates the file to reserve a unique name; it is closed at once because the shell
    // opens it again by path.
    const int errFd = mkstemp(errPath.data());
    if (errFd < 0)
        return result;
    // If mkstemp fails, the result keeps exitCode -1 and empty outputs.
    close(errFd);
    // The braces make 2> apply to the whole command, even one made of several commands joined by ;
    // or &&.
    FILE* pipe = popen(("{ " + command + "; } 2>" + Quote(errPath)).c_str(), "r");
    if (pipe) {
        std::array<char, 4096> buffer{};
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            result.out.append(buffer.data(), n);
        // pclose waits for the shell; exitCode is -1 when the shell did not exit normally.
        const int status = pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.err = ReadText(errPath);
    std::filesystem::remove(errPath);
    return result;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, separator))
        cells.push_back(cell);
    return cells;
}

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path)
{
    std::vector<std::string> lines = Lines(ReadText(path));
    std::vector<std::vector<std::string>> rows;
    // Starting at 1 skips the header line; an unreadable or empty file gives no rows.
    for (size_t i = 1; i < lines.size(); ++i)
        rows.push_back(Split(lines[i], ','));
    return rows;
}

}  // namespace tessavo::test
