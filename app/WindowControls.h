#pragma once
/// @file The run's access to the window's fields and dialogs.

#include "run/RunControls.h"

namespace tessavo {

class TForm1;

class WindowControls : public RunControls {
public:
    explicit WindowControls(TForm1& form) : form_(form) {}

    std::string text(Edit edit) const override;
    void setText(Edit edit, const std::string& text) override;
    bool checked(CheckBox box) const override;
    void setDropSummary(const std::string& text) override;
    /// OpenDialog1; keeps the file it was last confirmed with for the next run.
    std::optional<std::string> chooseAviFile() override;
    /// Opens at `startFolder` when that folder exists, else at the current one.
    std::optional<std::string> chooseImageFolder(const std::string& startFolder) override;
    std::optional<std::string> chooseCodec(const std::string& outputPath, int32_t bitCount) override;
    void showMessage(const std::string& text) override;

private:
    TForm1& form_;
};

}  // namespace tessavo
