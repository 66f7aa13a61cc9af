/*
 * Maps each Field to its numbered edit box and each Switch to its check box on TForm1. It also
 * gives each of them the caption the window shows beside it, passed through Words::tr except for
 * the image-folder box. FieldText is the read path: it fetches the box through EditOf and adds a
 * percent sign to a non-empty best-frames entry, so the run reads a percentage.
 */
#include "app/WindowFields.h"

#include "app/TForm1.h"
#include "app/Words.h"

namespace tessavo {

// Each Field value has its own case; the return after the switch gives Edit1 only for a value
// outside the enumerators.
QLineEdit* EditOf(TForm1& form, Field field)
{
    switch (field) {
    case Field::CropWidth: return form.Edit1;
    case Field::CropHeight: return form.Edit2;
    case Field::BrightnessFactor: return form.Edit3;
    case Field::OutputStem: return form.Edit4;
    case Field::FramesPerSecond: return form.Edit5;
    case Field::SearchFactor: return form.Edit6;
    case Field::FallFactor: return form.Edit7;
    case Field::Threshold: return form.Edit8;
    case Field::DropFallFactor: return form.Edit9;
    case Field::BestFrames: return form.Edit10;
    }
    return form.Edit1;
}

// SkipQuality and BestFirst have no box, so every caller must check for null before using the
// result.
QCheckBox* CheckBoxOf(TForm1& form, Switch option)
{
    switch (option) {
    case Switch::PerChannel: return form.CheckBox1;
    case Switch::DropOutOfBounds: return form.CheckBox2;
    case Switch::DropOnFall: return form.CheckBox3;
    case Switch::FullFrame: return form.CheckBox4;
    case Switch::ImageFolderInput: return form.CheckBox5;
    case Switch::Debayer: return form.CheckBox6;
    case Switch::SkipQuality:
    case Switch::BestFirst: return nullptr;  // the command line's alone
    }
    return form.CheckBox1;
}

std::string FieldText(TForm1& form, Field field)
{
    const QString text = EditOf(form, field)->text();
    // The text is trimmed before the sign is added, so " 25 " becomes "25%". An empty or blank box
    // is passed on untrimmed and unmarked.
    if (field == Field::BestFrames && !text.trimmed().isEmpty())
        return (text.trimmed() + QStringLiteral("%")).toStdString();
    return text.toStdString();
}

QString CaptionOf(Field field)
{
    switch (field) {
    case Field::CropWidth: return Words::tr("Ширина кропа");
    case Field::CropHeight: return Words::tr("Высота кропа");
    case Field::BrightnessFactor: return Words::tr("К.яркости");
    case Field::OutputStem: return Words::tr("Имя результирующего avi");
    case Field::FramesPerSecond: return Words::tr("Кадров в сек");
    case Field::SearchFactor: return Words::tr("К.поиска");
    case Field::FallFactor: return Words::tr("К.падения ярк.");
    case Field::Threshold: return Words::tr("Порог");
    case Field::DropFallFactor: return Words::tr("К.падения ярк. для дропа");
    case Field::BestFrames: return Words::tr("Лучшие, %");
    }
    return QString();
}

QString CaptionOf(Switch option)
{
    switch (option) {
    case Switch::PerChannel: return Words::tr("Поканально");
    case Switch::DropOutOfBounds: return Words::tr("Дроп при выходе за границы");
    // The drop-on-fall switch shares its caption text with the DropFallFactor field, so messages
    // naming either read the same.
    case Switch::DropOnFall: return Words::tr("К.падения ярк. для дропа");
    case Switch::FullFrame: return Words::tr("Полн.кадр с дропом по сумм.ярк-и");
    // Built with QStringLiteral rather than Words::tr, so this caption is the same in every
    // language.
    case Switch::ImageFolderInput: return QStringLiteral("Jpg\\Png");
    case Switch::Debayer: return Words::tr("Дебайер");
    case Switch::SkipQuality:
    case Switch::BestFirst: return QString();
    }
    return QString();
}

}  // namespace tessavo
