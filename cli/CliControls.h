#pragma once
/// @file The run's settings and choosers, answered from the command line.

#include "cli/CliOptions.h"
#include "run/RunControls.h"

namespace tessavo::cli {

class CliControls : public RunControls {
public:
    explicit CliControls(CliOptions options) : options_(std::move(options)) {}

    std::string text(Field field) const override;
    void setText(Field field, const std::string& text) override { options_.texts[field] = text; }
    bool checked(Switch option) const override;
    /// The drop count is printed with the summary.
    void showDropCount(int32_t) override {}
    std::optional<std::string> chooseVideoFile() override { return options_.input; }
    std::optional<std::string> chooseImageFolder(const std::string&) override { return options_.input; }
    std::optional<std::string> chooseCodec(const std::string&, int32_t) override { return options_.codec; }

    const CliOptions& options() const { return options_; }

private:
    CliOptions options_;
};

}  // namespace tessavo::cli
