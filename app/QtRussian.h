#pragma once
/// @file Qt's own words (the file dialogs' "Look in", "Open", "Cancel", the
/// buttons of message boxes) in Russian, as the rest of the window.

class QCoreApplication;

namespace tessavo {

/// Installs Qt's Russian translations (qtbase_ru from Qt's translations
/// folder) into `app`; false when they are not installed on this machine.
bool InstallQtRussian(QCoreApplication& app);

}  // namespace tessavo
