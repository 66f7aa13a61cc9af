/*
 * Chooses Russian or English from the C locale variables and installs one QTranslator for that
 * choice into the application.
 */
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <cstring>

namespace tessavo {

Language LanguageOfLocaleName(const char* name)
{
    // Only the first two characters are compared, so "en", "en_US.UTF-8" and "english" all give
    // English; a null name gives Russian.
    return name != nullptr && std::strncmp(name, "en", 2) == 0 ? Language::English : Language::Russian;
}

Language LanguageOfEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty is passed over, and the next one decides.
        if (value != nullptr && *value != '\0')
            return LanguageOfLocaleName(value);
    }
    return Language::Russian;
}

bool InstallLanguage(QCoreApplication& app, Language language)
{
    // Parented to app, so it lives as long as the application when it loads; when it fails to load
    // it is deleted at once.
    auto* translator = new QTranslator(&app);
    const bool loaded =
        language == Language::English
            ? translator->load(QStringLiteral(":/i18n/tessavo_en.qm"))
            : translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace tessavo
