#pragma once
/// @file The one place where the run's settings meet the window's widgets:
/// each field's edit box and caption, each switch's check box and caption.

#include <QString>

#include "run/RunControls.h"

class QCheckBox;
class QLineEdit;

namespace tessavo {

class TForm1;

QLineEdit* EditOf(TForm1& form, Field field);
QCheckBox* CheckBoxOf(TForm1& form, Switch option);

/// The caption the window shows beside the field or check box.
QString CaptionOf(Field field);
QString CaptionOf(Switch option);

}  // namespace tessavo
