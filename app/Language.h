#pragma once
/// @file The window's language: Russian, as it always was, unless the user's
/// locale asks for English. The one place that reads the choice.

class QCoreApplication;

namespace tessavo {

enum class Language {
    Russian,
    English
};

/// English when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
/// empty (the order the C library reads them in) starts with "en"; Russian
/// otherwise: unset, "C", "ru_RU.UTF-8", "de_DE.UTF-8" …
Language LanguageOfEnvironment();

/// The language of a locale name as above: "en", "en_GB.UTF-8" → English.
Language LanguageOfLocaleName(const char* name);

/// Installs into `app` the window's texts in `language` and Qt's own words
/// (the file dialogs' "Look in", the buttons of message boxes) in the same
/// language. Russian: the window's texts are their own source, Qt's come from
/// qtbase_ru in Qt's translations folder. English: the window's English
/// translation built into the program; Qt's words are English by themselves.
/// False when a translation could not be loaded (qtbase_ru not installed).
bool InstallLanguage(QCoreApplication& app, Language language);

}  // namespace tessavo
