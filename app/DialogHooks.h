#pragma once
/// @file Answers that stand in for the window's dialogs: a test or a scripted
/// demonstration fills in the ones it wants to answer itself; an empty one
/// leaves its dialog to the user.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessavo {

struct DialogHooks {
    /// Instead of OpenDialog1; nullopt stands for Cancel.
    std::function<std::optional<std::string>()> chooseVideoFile;
    /// Instead of the folder chooser; gets the folder it would open at.
    std::function<std::optional<std::string>(const std::string& startFolder)> chooseImageFolder;
    /// Instead of the codec chooser; nullopt stands for Cancel.
    std::function<std::optional<std::string>(const std::string& outputPath, int32_t bitCount)> chooseCodec;
    /// Instead of the message box.
    std::function<void(const std::string& text)> showMessage;
    /// Instead of a yes-or-no question; true stands for yes.
    std::function<bool(const std::string& question)> ask;
};

}  // namespace tessavo
