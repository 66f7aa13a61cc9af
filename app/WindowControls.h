#pragma once
/// @file The run's access to the window's fields and dialogs.

#include "run/RunControls.h"

namespace tessavo {

class TForm1;

class WindowControls : public RunControls {
public:
    explicit WindowControls(TForm1& form) : form_(form) {}

    std::string text(Field field) const override;
    void setText(Field field, const std::string& text) override;
    bool checked(Switch option) const override;
    /// Label10: "Дроп: N кадров", repainted at once.
    void showDropCount(int32_t dropped) override;
    /// OpenDialog1; keeps the file it was last confirmed with for the next run.
    std::optional<std::string> chooseAviFile() override;
    /// Opens at `startFolder` when that folder exists, else at the current one.
    std::optional<std::string> chooseImageFolder(const std::string& startFolder) override;
    std::optional<std::string> chooseCodec(const std::string& outputPath, int32_t bitCount) override;

private:
    TForm1& form_;
};

}  // namespace tessavo
