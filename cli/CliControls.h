#pragma once
/// @file The window's fields and choosers, answered from the command line.

#include "cli/CliOptions.h"
#include "run/RunControls.h"

namespace tessavo::cli {

class CliControls : public RunControls {
public:
    explicit CliControls(CliOptions options) : options_(std::move(options)) {}

    std::string text(Edit edit) const override;
    void setText(Edit edit, const std::string& text) override { options_.texts[edit] = text; }
    bool checked(CheckBox box) const override;
    void setDropSummary(const std::string&) override {}
    std::optional<std::string> chooseAviFile() override { return options_.input; }
    std::optional<std::string> chooseImageFolder(const std::string&) override { return options_.input; }
    std::optional<std::string> chooseCodec(const std::string&, int32_t) override { return options_.codec; }
    /// The result is printed with the summary once the files are complete.
    void showMessage(const std::string&) override {}

    const CliOptions& options() const { return options_; }

private:
    CliOptions options_;
};

}  // namespace tessavo::cli
