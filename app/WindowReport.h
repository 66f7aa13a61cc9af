#pragma once
/// @file The window's words: the result message, the drop summary, the
/// questions and the dialogs' captions, in the window's language (Russian,
/// English where its translation is installed: Language.h). "AVI created",
/// "SER created" and "Error" are the window's own result words and stand as
/// they are in both; the reason after them is in the window's language.

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "run/Preview.h"
#include "run/RunControls.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// Which of the three Russian forms a count takes: 0 for 1, 21, 101 (кадр),
/// 1 for 2 to 4, 22 to 24 (кадра), 2 for 0, 5 to 20, 25 (кадров).
int RussianCountForm(uint64_t count);

/// What the window knows of a run beyond its outcome.
struct ResultNotes {
    /// The size in bytes of each file of filesWritten, in its order; given,
    /// the files are listed with their sizes, followed by the frames read,
    /// written and dropped by cause, and the threshold.
    std::optional<std::vector<uint64_t>> fileSizes;
    /// Per-channel mode on frames of one sample a pixel: the three files are
    /// one picture three times.
    bool identicalPlanes = false;
    /// The SER file the user chose not to replace, which ended its output.
    std::optional<std::string> keptExisting;
};

/// The message shown when a run ends; `stopped` when Stop or closing the
/// window ended it. "AVI created" for AVI outputs, "SER created" when every
/// file written is a SER file.
QString ResultMessage(const RunOutcome& outcome, bool stopped = false, const ResultNotes& notes = {});

/// The message after several inputs: each input's file name and its result.
QString BatchMessage(const std::vector<std::pair<std::string, QString>>& results);

/// The progress line beside the bar: frames a second and the time left,
/// from `done` of `count` frames in `seconds`; empty before a rate is known.
QString SpeedText(uint64_t done, uint64_t count, double seconds);

/// The reason a run stopped: the field by its caption, the file once, the
/// library's own words where there are any.
QString FailureMessage(const std::exception_ptr& failure);

/// "Дроп: N кадров", the word in the count's form.
QString DropSummary(int32_t dropped);

/// Before the first dialog: a field that is not a number, a crop size no
/// writer takes in `mode`, a frame rate below 1, a negative search factor,
/// an output without a file name, an output folder that is missing, a file
/// or not writable. Empty when the fields allow a run; `texts` in the order
/// of the Field names.
QString RefusalAtStart(const std::vector<std::pair<Field, std::string>>& texts,
                       ChannelMode mode = ChannelMode::ColourMode);
/// The message for a Start refused by RefusalAtStart.
QString NotStartedMessage(const QString& refusal);

/// The question before a crop larger than the frame.
QString CropLargerThanFrameQuestion(const RunPlan& plan);
/// "Файл … уже существует. Заменить?" for the outputs that exist.
QString ReplaceQuestion(const std::vector<std::string>& existing);
/// The line of the codec chooser: the file, and the channel of a grey one.
QString CodecPurpose(const std::string& outputPath, std::optional<Plane> plane);
/// The folder chooser's caption.
QString ImageFolderDialogTitle();

}  // namespace tessavo
