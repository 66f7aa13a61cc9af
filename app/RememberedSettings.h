#pragma once
/// @file The settings of the last run, kept from one start of the program to
/// the next in the user's Qt settings (QSettings, organisation "Tessavo",
/// application "tessavo"): every field a run reads and every check box. The
/// threshold, which each run finds for itself, is not kept.

namespace tessavo {

class TForm1;

/// Stores the fields and check boxes as they stand, at a Start the window
/// accepted.
void RememberSettings(TForm1& form);
/// Puts the stored values into the fields and check boxes; one never
/// stored keeps the window's default, so a first start shows the defaults.
void RestoreSettings(TForm1& form);

}  // namespace tessavo
