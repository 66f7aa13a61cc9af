/*
 * Builds the two things the run report takes from the window: its words, each passed through the
 * window's translation, and the settings that differ from the defaults. The settings are read from
 * the form's fields and check boxes as they stand. The report layer decides which of them count as
 * changed. This file then names each one by its window caption, so a report reads in the same
 * language as the window that started the run.
 */
#include "app/WindowReportWords.h"

#include <QCheckBox>

#include <map>

#include "app/TForm1.h"
#include "app/WindowFields.h"
#include "app/Words.h"
#include "report/SettingsChanges.h"
#include "run/SettingsTable.h"

namespace tessavo {

report::ReportWords ReportWordsOfWindow()
{
    report::ReportWords w;
    w.title = Words::tr("Отчёт о прогоне").toStdString();
    w.input = Words::tr("Исходник").toStdString();
    w.frameSize = Words::tr("Размер кадра").toStdString();
    w.pixels = Words::tr("Пиксели").toStdString();
    w.colour = Words::tr("цветные").toStdString();
    w.mono = Words::tr("монохромные").toStdString();
    w.mosaic = Words::tr("байеровская мозаика").toStdString();
    w.bits = Words::tr("бит").toStdString();
    w.frames = Words::tr("Кадров").toStdString();
    w.kept = Words::tr("оставлено").toStdString();
    w.droppedOnFall = Words::tr("дроп по падению яркости").toStdString();
    w.droppedOutOfBounds = Words::tr("дроп за границей").toStdString();
    w.leftOutByQuality = Words::tr("отсеяно по качеству").toStdString();
    w.damaged = Words::tr("повреждено или пропущено").toStdString();
    w.runTime = Words::tr("Время прогона").toStdString();
    w.seconds = Words::tr("с").toStdString();
    w.settings = Words::tr("Настройки").toStdString();
    w.defaults = Words::tr("все по умолчанию").toStdString();
    w.written = Words::tr("Записано").toStdString();
    w.framesInFile = Words::tr("кадров").toStdString();
    w.frameAxis = Words::tr("номер кадра").toStdString();
    w.timeAxis = Words::tr("время от первого кадра").toStdString();
    w.pixelsUnit = Words::tr("пикс").toStdString();
    w.trackTitle = Words::tr("Центр планеты относительно медианы").toStdString();
    w.offsetAxis = Words::tr("смещение").toStdString();
    // The x axis keeps its letter in every language and so skips tr, while y carries a note on its
    // direction that needs translating.
    w.x = "x";
    w.y = Words::tr("y (вверх)").toStdString();
    w.wholeFrameSearch = Words::tr("поиск по всему кадру").toStdString();
    w.sumTitle = Words::tr("Яркость в окне").toStdString();
    w.sumAxis = Words::tr("сумма в окне").toStdString();
    w.dropThreshold = Words::tr("порог падения").toStdString();
    w.marked = Words::tr("помечен, оставлен").toStdString();
    w.qualityTitle = Words::tr("Качество кадров").toStdString();
    w.qualityAxis = Words::tr("качество").toStdString();
    w.cutOff = Words::tr("граница лучших").toStdString();
    w.histogramTitle = Words::tr("Распределение качества").toStdString();
    w.countAxis = Words::tr("кадров").toStdString();
    w.cropsTitle = Words::tr("Кропы").toStdString();
    w.best = Words::tr("лучший").toStdString();
    w.median = Words::tr("медианный").toStdString();
    w.worst = Words::tr("худший").toStdString();
    w.first = Words::tr("первый оставленный").toStdString();
    w.middle = Words::tr("средний оставленный").toStdString();
    w.last = Words::tr("последний оставленный").toStdString();
    w.frame = Words::tr("кадр").toStdString();
    w.noCrops = Words::tr("ни один кадр не оставлен").toStdString();
    // The context string tells this comma apart from any other "," in the translation. The
    // report's numbers then take the separator of the window's language, a comma in the Russian
    // source.
    w.decimalPoint = Words::tr(",", "the decimal point").toStdString();
    return w;
}

std::vector<std::pair<std::string, std::string>> ChangedSettingsOf(TForm1& form)
{
    std::map<Field, std::string> texts;
    // Every input field is recorded with its current text. This matters because texts.at below
    // throws if ChangedFields ever returns a field that is not among InputFields.
    for (const FieldDefault& field : InputFields())
        texts[field.field] = FieldText(form, field.field);
    std::map<Switch, bool> checks;
    for (const Switch option : Switches())
        if (QCheckBox* box = CheckBoxOf(form, option))
            checks[option] = box->isChecked();
    std::vector<std::pair<std::string, std::string>> changed;
    // Fields come first in the result and switches after, each group in the order the report
    // functions return it.
    for (Field field : report::ChangedFields(texts))
        changed.emplace_back(CaptionOf(field).toStdString(), texts.at(field));
    for (Switch option : report::SwitchesOn(checks))
        changed.emplace_back(CaptionOf(option).toStdString(), "");
    return changed;
}

}  // namespace tessavo
