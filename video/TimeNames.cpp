#include "video/TimeNames.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace tessavo {
namespace {

namespace fs = std::filesystem;

/// Moves `from` to `to` unless `to` exists, atomically where the file
/// system can (RENAME_NOREPLACE); others (FAT, some network file systems)
/// get a look first and a plain rename. Returns 0 or the errno.
int MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool AnyTaken(const std::vector<std::string>& suffixes, const std::string& stem)
{
    for (const std::string& suffix : suffixes) {
        struct stat existing {};
        if (::lstat((stem + suffix).c_str(), &existing) == 0)
            return true;
    }
    return false;
}

/// Moves every file to `stem` plus its suffix. On EEXIST (a file that
/// appeared since the look) the moved ones go back and false is returned.
bool MoveAll(RenamedOutputs& result, const std::vector<std::string>& files,
             const std::vector<std::string>& suffixes, const std::string& stem)
{
    for (size_t i = 0; i < files.size(); ++i) {
        const int error = MoveWithoutReplacing(files[i], stem + suffixes[i]);
        if (error == 0) {
            result.files[i] = stem + suffixes[i];
            continue;
        }
        if (error == EEXIST) {
            for (size_t j = 0; j < i; ++j)
                if (MoveWithoutReplacing(result.files[j], files[j]) == 0)
                    result.files[j] = files[j];
            return false;
        }
        result.failedFile = files[i];
        result.error = error;
        result.stem = stem;
        return true;
    }
    result.stem = stem;
    return true;
}

}  // namespace

RenamedOutputs RenameOutputs(const std::vector<std::string>& files, const std::string& oldStem,
                             const std::string& newStem)
{
    RenamedOutputs result;
    result.files = files;
    std::vector<std::string> suffixes;
    for (const std::string& file : files) {
        if (file.compare(0, oldStem.size(), oldStem) != 0) {
            result.failedFile = file;
            result.error = EINVAL;
            return result;
        }
        suffixes.push_back(file.substr(oldStem.size()));
    }
    if (oldStem == newStem) {
        result.stem = newStem;
        return result;
    }
    for (int n = 1; n <= 999; ++n) {
        const std::string stem = n == 1 ? newStem : newStem + "-" + std::to_string(n);
        if (AnyTaken(suffixes, stem))
            continue;
        if (MoveAll(result, files, suffixes, stem)) {
            result.freeNamePicked = n > 1;
            return result;
        }
    }
    result.failedFile = files.empty() ? std::string() : files.front();
    result.error = EEXIST;
    return result;
}

std::optional<int64_t> ModificationTime(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    constexpr int64_t kTicksPerSecond = 10000000;
    const int64_t seconds = info.st_mtim.tv_sec;
    // Times before 1970 or past the year 9999 are refused by NameByTime;
    // these bounds keep the sum from overflowing on the way.
    if (seconds < -kUnixEpochTicks / kTicksPerSecond || seconds > 400000000000)
        return std::nullopt;
    return kUnixEpochTicks + seconds * kTicksPerSecond + info.st_mtim.tv_nsec / 100;
}

std::string InputName(const std::string& input)
{
    fs::path path = fs::path(input).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    if (path.filename() == "." || path.empty())
        path = fs::absolute(path).lexically_normal().parent_path().filename();
    std::error_code error;
    if (!fs::is_directory(input, error))
        return path.stem().string();
    return path.filename().string();
}

TimeNamedOutputs NameOutputsByTime(MediaBackend& media, const std::string& input, bool imageFolder,
                                   const std::string& oldStem, const RunOutcome& outcome)
{
    CaptureFacts facts;
    std::optional<int64_t> first;
    std::optional<int64_t> last;
    if (!imageFolder) {
        try {
            const std::unique_ptr<VideoSource> source = media.OpenVideoSource(input);
            facts = source->captureFacts();
            if (const std::optional<KeptSpan> kept = KeptFrames(outcome)) {
                first = source->frameTime(kept->first);
                last = source->frameTime(kept->last);
            }
        } catch (const RunError&) {
            // The input went away after the run: its file time, if any, names it.
        }
    }
    TimeNamedOutputs named;
    named.name = NameByTime(facts, first, last, ModificationTime(input), InputName(input));
    named.renamed.files = outcome.filesWritten;
    if (!named.name)
        return named;
    const std::string newStem = (fs::path(oldStem).parent_path() / named.name->name).string();
    named.renamed = RenameOutputs(outcome.filesWritten, oldStem, newStem);
    return named;
}

}  // namespace tessavo
