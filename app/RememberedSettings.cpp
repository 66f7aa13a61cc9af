/*
 * Writes the window's input fields and check boxes to QSettings and reads them back. KeyOf gives
 * each Field and Switch a fixed key under "fields/" or "switches/", and an empty key marks one
 * that is never stored or read: Threshold, SkipQuality and BestFirst. Both functions walk
 * InputFields() and Switches() through the same KeyOf, so whatever one writes the other finds.
 */
#include "app/RememberedSettings.h"

#include <QSettings>

#include "app/TForm1.h"
#include "app/WindowFields.h"
#include "run/SettingsTable.h"

namespace tessavo {
namespace {

/// The keys in the settings file: names of their own, so that the file
/// reads the same whatever the controls are called.
QString KeyOf(Field field)
{
    // Renaming a key here orphans the stored value: the old key is never read again, and the field
    // falls back to its default. The trailing return gives any value no case names an empty key,
    // so that value is skipped.
    switch (field) {
    case Field::CropWidth: return QStringLiteral("fields/cropWidth");
    case Field::CropHeight: return QStringLiteral("fields/cropHeight");
    case Field::BrightnessFactor: return QStringLiteral("fields/brightnessFactor");
    case Field::OutputStem: return QStringLiteral("fields/output");
    case Field::FramesPerSecond: return QStringLiteral("fields/framesPerSecond");
    case Field::SearchFactor: return QStringLiteral("fields/searchFactor");
    case Field::FallFactor: return QStringLiteral("fields/fallFactor");
    case Field::Threshold: return QString();
    case Field::DropFallFactor: return QStringLiteral("fields/dropFallFactor");
    case Field::BestFrames: return QStringLiteral("fields/bestFrames");
    }
    return QString();
}

QString KeyOf(Switch option)
{
    switch (option) {
    case Switch::PerChannel: return QStringLiteral("switches/perChannel");
    case Switch::DropOutOfBounds: return QStringLiteral("switches/dropOutOfBounds");
    case Switch::DropOnFall: return QStringLiteral("switches/dropOnFall");
    case Switch::FullFrame: return QStringLiteral("switches/fullFrame");
    case Switch::ImageFolderInput: return QStringLiteral("switches/imageFolder");
    case Switch::Debayer: return QStringLiteral("switches/debayer");
    case Switch::SkipQuality:
    case Switch::BestFirst: return QString();
    }
    return QString();
}

}  // namespace

void RememberSettings(TForm1& form)
{
    QSettings settings(QStringLiteral("Tessavo"), QStringLiteral("tessavo"));
    for (const FieldDefault& input : InputFields())
        if (const QString key = KeyOf(input.field); !key.isEmpty())
            settings.setValue(key, EditOf(form, input.field)->text());
    for (const Switch option : Switches())
        if (const QString key = KeyOf(option); !key.isEmpty() && CheckBoxOf(form, option))
            settings.setValue(key, CheckBoxOf(form, option)->isChecked());
}

void RestoreSettings(TForm1& form)
{
    const QSettings settings(QStringLiteral("Tessavo"), QStringLiteral("tessavo"));
    for (const FieldDefault& input : InputFields()) {
        const QString key = KeyOf(input.field);
        if (key.isEmpty() || !settings.contains(key))
            continue;
        QLineEdit* edit = EditOf(form, input.field);
        // The value is restored as text, and the cursor goes back to 0 so a long value shows from
        // its start.
        edit->setText(settings.value(key).toString());
        edit->setCursorPosition(0);
    }
    for (const Switch option : Switches()) {
        const QString key = KeyOf(option);
        if (!key.isEmpty() && CheckBoxOf(form, option) && settings.contains(key))
            CheckBoxOf(form, option)->setChecked(settings.value(key).toBool());
    }
}

}  // namespace tessavo
