#pragma once
/// @file The window's words: the result message, the drop summary, the
/// questions and the dialogs' captions, in Russian. "AVI created" and
/// "Error" are the window's own result words and stand as they are; the
/// reason after them is Russian.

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

/// The message shown when a run ends; `stopped` when Stop or closing the
/// window ended it.
QString ResultMessage(const RunOutcome& outcome, bool stopped = false);

/// The reason a run stopped: the field by its caption, the file once, the
/// library's own words where there are any.
QString FailureMessage(const std::exception_ptr& failure);

/// "Дроп: N кадров", the word in the count's form.
QString DropSummary(int32_t dropped);

/// Before the first dialog: a field that is not a number, a frame rate below
/// 1, an output folder that is missing or not writable. Empty when the
/// fields allow a run; `texts` in the order of the Field names.
QString RefusalAtStart(const std::vector<std::pair<Field, std::string>>& texts);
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
