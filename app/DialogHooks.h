#pragma once
/// @file Answers that stand in for the window's dialogs: a test or a scripted
/// demonstration fills in the ones it wants to answer itself; an empty one
/// leaves its dialog to the user.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessavo {

struct DialogHooks {
    /// Instead of OpenDialog1; nullopt stands for Cancel.
    std::function<std::optional<std::string>()> chooseVideoFile;
    /// Instead of OpenDialog1 choosing several files; an empty list stands
    /// for Cancel. Asked before chooseVideoFile when both are set.
    std::function<std::vector<std::string>()> chooseVideoFiles;
    /// Instead of the folder chooser; gets the folder it would open at.
    std::function<std::optional<std::string>(const std::string& startFolder)> chooseImageFolder;
    /// Instead of the folder chooser choosing several folders; an empty list
    /// stands for Cancel. Asked before chooseImageFolder when both are set.
    std::function<std::vector<std::string>(const std::string& startFolder)> chooseImageFolders;
    /// Instead of the codec chooser; nullopt stands for Cancel.
    std::function<std::optional<std::string>(const std::string& outputPath, int32_t bitCount)> chooseCodec;
    /// Instead of the message box.
    std::function<void(const std::string& text)> showMessage;
    /// Instead of a yes-or-no question; true stands for yes.
    std::function<bool(const std::string& question)> ask;
};

}  // namespace tessavo
