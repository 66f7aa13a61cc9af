#include "app/WindowReportWords.h"

#include <QCheckBox>

#include <map>

#include "app/TForm1.h"
#include "app/WindowFields.h"
#include "report/SettingsChanges.h"
#include "run/SettingsTable.h"

namespace tessavo {

report::ReportWords ReportWordsInRussian()
{
    report::ReportWords w;
    w.title = "Отчёт о прогоне";
    w.input = "Исходник";
    w.frameSize = "Размер кадра";
    w.pixels = "Пиксели";
    w.colour = "цветные";
    w.mono = "монохромные";
    w.mosaic = "байеровская мозаика";
    w.bits = "бит";
    w.frames = "Кадров";
    w.kept = "оставлено";
    w.droppedOnFall = "дроп по падению яркости";
    w.droppedOutOfBounds = "дроп за границей";
    w.leftOutByQuality = "отсеяно по качеству";
    w.damaged = "повреждено или пропущено";
    w.runTime = "Время прогона";
    w.seconds = "с";
    w.settings = "Настройки";
    w.defaults = "все по умолчанию";
    w.written = "Записано";
    w.framesInFile = "кадров";
    w.frameAxis = "номер кадра";
    w.timeAxis = "время от первого кадра";
    w.pixelsUnit = "пикс";
    w.trackTitle = "Центр планеты относительно медианы";
    w.offsetAxis = "смещение";
    w.x = "x";
    w.y = "y (вверх)";
    w.wholeFrameSearch = "поиск по всему кадру";
    w.sumTitle = "Яркость в окне";
    w.sumAxis = "сумма в окне";
    w.dropThreshold = "порог падения";
    w.marked = "помечен, оставлен";
    w.qualityTitle = "Качество кадров";
    w.qualityAxis = "качество";
    w.cutOff = "граница лучших";
    w.histogramTitle = "Распределение качества";
    w.countAxis = "кадров";
    w.cropsTitle = "Кропы";
    w.best = "лучший";
    w.median = "медианный";
    w.worst = "худший";
    w.first = "первый оставленный";
    w.middle = "средний оставленный";
    w.last = "последний оставленный";
    w.frame = "кадр";
    w.noCrops = "ни один кадр не оставлен";
    w.decimalPoint = ",";
    return w;
}

std::vector<std::pair<std::string, std::string>> ChangedSettingsOf(TForm1& form)
{
    std::map<Field, std::string> texts;
    for (const FieldDefault& field : InputFields())
        texts[field.field] = FieldText(form, field.field);
    std::map<Switch, bool> checks;
    for (const Switch option : Switches())
        if (QCheckBox* box = CheckBoxOf(form, option))
            checks[option] = box->isChecked();
    std::vector<std::pair<std::string, std::string>> changed;
    for (Field field : report::ChangedFields(texts))
        changed.emplace_back(CaptionOf(field).toStdString(), texts.at(field));
    for (Switch option : report::SwitchesOn(checks))
        changed.emplace_back(CaptionOf(option).toStdString(), "");
    return changed;
}

}  // namespace tessavo
