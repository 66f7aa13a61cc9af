#pragma once
/// @file How the engine reads the window's fields and asks its questions.
/// The Qt window implements it with its widgets, the command line with its
/// arguments, tests with fixed answers. Called only from inside the steps of
/// a run, on the thread that owns the controls.

#include <cstdint>
#include <optional>
#include <string>

namespace tessavo {

/// The window's edit boxes, by their names.
enum class Edit {
    Edit1 = 1,  ///< crop width (integer; written back even)
    Edit2,      ///< crop height (integer; written back even)
    Edit3,      ///< brightness factor (decimal)
    Edit4,      ///< output stem; also where the folder chooser starts
    Edit5,      ///< frames per second (integer)
    Edit6,      ///< search factor (decimal)
    Edit7,      ///< brightness-fall factor (decimal)
    Edit8,      ///< output only: the threshold of the run
    Edit9,      ///< brightness-fall factor for dropping (decimal)
};

/// The window's check boxes, by their names.
enum class CheckBox {
    CheckBox1 = 1,  ///< per channel
    CheckBox2,      ///< drop when the window leaves the frame
    CheckBox3,      ///< drop on a fall in brightness
    CheckBox4,      ///< full frame, dropping by total brightness
    CheckBox5,      ///< input is a folder of JPEG/PNG images
};

class RunControls {
public:
    virtual ~RunControls() = default;

    virtual std::string text(Edit edit) const = 0;
    /// Sets an edit box's text and repaints it at once.
    virtual void setText(Edit edit, const std::string& text) = 0;
    virtual bool checked(CheckBox box) const = 0;

    /// Label10, the drop summary; repainted at once.
    virtual void setDropSummary(const std::string& text) = 0;

    /// The AVI file chooser; nullopt when the user cancels.
    virtual std::optional<std::string> chooseAviFile() = 0;
    /// The folder chooser, opened at `startFolder` when it exists; nullopt
    /// when the user cancels.
    virtual std::optional<std::string> chooseImageFolder(const std::string& startFolder) = 0;
    /// The compression chooser, asked by each writer at its first frame.
    virtual std::optional<std::string> chooseCodec(const std::string& outputPath, int32_t bitCount) = 0;

    /// A modal message (the run's result, or why it failed); returns once the
    /// user has closed it.
    virtual void showMessage(const std::string& text) = 0;
};

}  // namespace tessavo
