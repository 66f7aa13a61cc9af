#pragma once
/// @file The run's access to the window's fields and dialogs, from the run's
/// own thread. The texts and the check boxes are taken at Start; the two
/// drop boxes the frame step reads at every frame follow the window while
/// the run goes on. What changes the window (the even crop size, the threshold, the
/// drop summary) goes to the window's thread without waiting; the dialogs
/// and questions run there while the run waits for the answer.
///
/// Several inputs chosen at once make one run each, one after another: the
/// first run's chooser returns the first input and keeps the rest, which the
/// later runs take without a dialog. Each input's outputs are named after it
/// (StemInFolder) in the folder of the output field, and the codec chosen
/// for each output of the first input serves every later one.

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/OnWindowThread.h"
#include "run/RunControls.h"

namespace tessavo {

class TForm1;

class WindowControls : public RunControls {
public:
    explicit WindowControls(TForm1& form);

    /// On the window's thread, before the run's thread starts: the fields'
    /// texts and every check box as they stand now; no input chosen yet.
    void TakeSettings();

    std::string text(Field field) const override;
    void setText(Field field, const std::string& text) override;
    bool checked(Switch option) const override;
    /// Label10: "Дроп: N кадров" with the count's own word form.
    void showDropCount(int32_t dropped) override;
    /// The next of several inputs; else OpenDialog1 (several files may be
    /// chosen), or the input the program was started with, once.
    std::optional<std::string> chooseVideoFile() override;
    /// The next of several inputs; else the folder chooser (several folders
    /// may be chosen), opened at `startFolder` when that folder exists, else
    /// at the current one.
    std::optional<std::string> chooseImageFolder(const std::string& startFolder) override;
    std::optional<std::string> chooseCodec(const std::string& outputPath, int32_t bitCount) override;
    /// Asks before a crop larger than the frame and before replacing
    /// existing output files.
    bool confirmRun(const RunPlan& plan) override;

    // On the run's thread between runs, or on the window's once the run's
    // thread has ended.
    /// True while chosen inputs wait for their runs.
    bool moreInputs() const { return !queued_.empty(); }
    size_t queuedCount() const { return queued_.size(); }
    /// The input of the run in progress or last run; empty before a choice.
    const std::string& input() const { return input_; }
    /// The SER file the user chose not to replace in the last run.
    const std::optional<std::string>& keptExisting() const { return keptExisting_; }
    /// Before the next input's run: what the last one noted is forgotten.
    void NextRun() { keptExisting_.reset(); }
    /// On the window's thread once the run's thread has ended: carries out
    /// the changes the run posted and the window has not yet made.
    void DeliverPosted();

private:
    /// Takes the chosen inputs: the first is returned, the rest wait.
    std::optional<std::string> Begin(std::vector<std::string> chosen);
    /// The next waiting input, its outputs named after it.
    std::string TakeQueued();
    /// Names the input in the window's title.
    void ShowInput(const std::string& input);
    std::vector<std::string> AskVideoFiles();
    std::vector<std::string> AskImageFolders(const std::string& startFolder);

    TForm1& form_;
    /// Made with the controls, on the window's thread: the run's way to it.
    WindowMailbox mailbox_;
    std::map<Field, std::string> texts_;         ///< written at Start and by the run, read by the run
    std::array<std::atomic<bool>, 8> checks_{};  ///< by Switch
    // The run's thread's (and the window's within a Call), from Start on.
    std::deque<std::string> queued_;        ///< inputs chosen and not yet begun
    bool several_ = false;                  ///< more than one input was chosen at this Start
    std::string outputFolder_;              ///< several inputs: where their outputs go
    std::map<size_t, std::string> codecs_;  ///< several inputs: the codec of each output place
    std::string input_;
    std::optional<std::string> keptExisting_;
};

}  // namespace tessavo
