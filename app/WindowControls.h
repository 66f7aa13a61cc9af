#pragma once
/// @file The run's access to the window's fields and dialogs, from the run's
/// own thread. The texts and the check boxes are taken at Start; the two
/// drop boxes the frame step reads at every frame follow the window while
/// the run goes on. What changes the window (the even crop size, the threshold, the
/// drop summary) goes to the window's thread without waiting; the dialogs
/// and questions run there while the run waits for the answer.

#include <array>
#include <atomic>
#include <map>
#include <string>

#include "app/OnWindowThread.h"
#include "run/RunControls.h"

namespace tessavo {

class TForm1;

class WindowControls : public RunControls {
public:
    explicit WindowControls(TForm1& form);

    /// On the window's thread, before the run's thread starts: the fields'
    /// texts and every check box as they stand now.
    void TakeSettings();

    std::string text(Field field) const override;
    void setText(Field field, const std::string& text) override;
    bool checked(Switch option) const override;
    /// Label10: "Дроп: N кадров" with the count's own word form.
    void showDropCount(int32_t dropped) override;
    /// OpenDialog1, or the input the program was started with, once.
    std::optional<std::string> chooseVideoFile() override;
    /// Opens at `startFolder` when that folder exists, else at the current one.
    std::optional<std::string> chooseImageFolder(const std::string& startFolder) override;
    std::optional<std::string> chooseCodec(const std::string& outputPath, int32_t bitCount) override;
    /// Asks before a crop larger than the frame and before replacing
    /// existing output files.
    bool confirmRun(const RunPlan& plan) override;

private:
    TForm1& form_;
    /// Made with the controls, on the window's thread: the run's way to it.
    WindowMailbox mailbox_;
    std::map<Field, std::string> texts_;         ///< written at Start and by the run, read by the run
    std::array<std::atomic<bool>, 8> checks_{};  ///< by Switch
};

}  // namespace tessavo
