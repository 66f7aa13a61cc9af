#pragma once
/// @file The window's texts go through Words::tr: the source text is the
/// window's Russian, returned unchanged unless a translation (the English one
/// of app/i18n) is installed. lupdate collects every Words::tr and
/// QT_TRANSLATE_NOOP("Words", …) into app/i18n/tessavo_en.ts.

#include <QCoreApplication>
#include <QString>

namespace tessavo {

struct Words {
    Q_DECLARE_TR_FUNCTIONS(Words)
};

/// The language of the window's texts as the installed translation says:
/// "ru" (the source texts, no translation) or "en". For the rules that are
/// not words (how a count takes its noun, whose words a library's error is
/// in), as Qt's own translations say their layout direction.
inline QString WindowLanguageCode() { return Words::tr("ru", "the code of the window's language"); }

}  // namespace tessavo
