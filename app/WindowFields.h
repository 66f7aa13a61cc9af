#pragma once
/// @file The one place where the run's settings meet the window's widgets:
/// each field's edit box and caption, each switch's check box and caption.

#include <string>

#include <QString>

#include "run/RunControls.h"

class QCheckBox;
class QLineEdit;

namespace tessavo {

class TForm1;

QLineEdit* EditOf(TForm1& form, Field field);
/// The check box of a switch the window shows; null for the command line's
/// own switches (SettingsTable.h), which stay off in the window.
QCheckBox* CheckBoxOf(TForm1& form, Switch option);

/// The field's text as the run reads it. The window's best-frames box holds
/// a percentage without its sign: "25" there is the run's "25%".
std::string FieldText(TForm1& form, Field field);

/// The caption the window shows beside the field or check box.
QString CaptionOf(Field field);
QString CaptionOf(Switch option);

}  // namespace tessavo
