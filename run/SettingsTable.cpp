#include "run/SettingsTable.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tessavo {
namespace {

constexpr std::array kEditFields{
    EditField{Edit::Edit1, "Ширина кропа", "crop-width", "40", "crop width in pixels (odd values are made even)"},
    EditField{Edit::Edit2, "Высота кропа", "crop-height", "40", "crop height in pixels (odd values are made even)"},
    EditField{Edit::Edit3, "К.яркости", "brightness-factor", "0,5", "threshold = brightest pixel of frame 0 × this"},
    EditField{Edit::Edit4, "Имя результирующего avi", "output", "", "output stem; \".avi\" (or \"r.avi\", \"g.avi\", \"b.avi\") is appended"},
    EditField{Edit::Edit5, "Кадров в сек", "fps", "30", "frames per second of the output"},
    EditField{Edit::Edit6, "К.поиска", "search-factor", "1,5", "search window = crop size × this"},
    EditField{Edit::Edit7, "К.падения ярк.", "fall-factor", "0,6", "search the whole frame when the window sum falls below last sum × this"},
    EditField{Edit::Edit9, "К.падения ярк. для дропа", "drop-fall-factor", "0,6", "mark a frame whose sum falls below last sum × this"},
};

constexpr std::array kCheckFields{
    CheckField{CheckBox::CheckBox1, "Поканально", "per-channel", "three 8-bit AVIs, one per colour channel"},
    CheckField{CheckBox::CheckBox2, "Дроп при выходе за границы", "drop-out-of-bounds", "drop frames whose crop window leaves the frame"},
    CheckField{CheckBox::CheckBox3, "К.падения ярк. для дропа", "drop-on-fall", "drop frames marked for a fall in brightness"},
    CheckField{CheckBox::CheckBox4, "Полн.кадр с дропом по сумм.ярк-и", "full-frame", "no tracking: fixed window, dropping by total brightness"},
    CheckField{CheckBox::CheckBox5, "Jpg\\Png", "image-folder", "the input is a folder of JPEG/PNG images"},
};

}  // namespace

std::span<const EditField> EditFields() { return kEditFields; }
std::span<const CheckField> CheckFields() { return kCheckFields; }

const EditField& FieldOf(Edit edit)
{
    auto it = std::find_if(kEditFields.begin(), kEditFields.end(),
                           [edit](const EditField& f) { return f.edit == edit; });
    if (it == kEditFields.end())
        throw std::logic_error("no settings field for this edit box");
    return *it;
}

const CheckField& FieldOf(CheckBox box)
{
    auto it = std::find_if(kCheckFields.begin(), kCheckFields.end(),
                           [box](const CheckField& f) { return f.box == box; });
    if (it == kCheckFields.end())
        throw std::logic_error("no settings field for this check box");
    return *it;
}

}  // namespace tessavo
