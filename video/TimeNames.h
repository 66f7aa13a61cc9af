#pragma once
/// @file Renaming a finished run's outputs by the capture's time
/// (run/NameByTime.h): the times read from the input, the files moved. Each
/// front end words the result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/MediaBackend.h"
#include "run/NameByTime.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// The files of a run moved from names under one stem to the same names
/// under another.
struct RenamedOutputs {
    /// Each file's name now, in the order given: the new one, or the old one
    /// when it could not be moved.
    std::vector<std::string> files;
    std::string stem;             ///< the stem the files were moved under; empty when none was
    bool freeNamePicked = false;  ///< the stem asked for was taken: `stem` is it plus "-N"
    std::string failedFile;       ///< a file that could not be moved; empty when all were
    int error = 0;                ///< its errno
};

/// Moves each of `files` (each `oldStem` plus a suffix: ".avi", "r.avi" …)
/// to `newStem` plus the same suffix, never over an existing file: when any
/// of the new names is taken, the next of newStem-2, newStem-3 … (up to
/// -999) whose names are all free. A move that fails for another reason
/// stops there; the files moved stay moved.
RenamedOutputs RenameOutputs(const std::vector<std::string>& files, const std::string& oldStem,
                             const std::string& newStem);

/// `path`'s last modification, UTC ticks; nullopt when it cannot be read.
std::optional<int64_t> ModificationTime(const std::string& path);

/// The input's name as outputs named by time end: a file's name without
/// its extension, a folder's own name ("night/frames/" gives "frames").
std::string InputName(const std::string& input);

/// What naming a run's outputs by time did.
struct TimeNamedOutputs {
    std::optional<TimeName> name;  ///< nullopt: no usable time; nothing renamed
    RenamedOutputs renamed;
};

/// Names the outputs of a finished run (outcome.filesWritten, each
/// `oldStem` plus a suffix) by time: the times of the first and last frame
/// it wrote and the capture's start as the video at `input` gives them
/// (opened again through `media`; an image folder gives neither), else
/// `input`'s modification time. The new stem is in oldStem's folder.
TimeNamedOutputs NameOutputsByTime(MediaBackend& media, const std::string& input, bool imageFolder,
                                   const std::string& oldStem, const RunOutcome& outcome);

}  // namespace tessavo
