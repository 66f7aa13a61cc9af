#include "app/WindowControls.h"

#include <QDir>
#include <QMessageBox>

#include "app/CodecDialog.h"
#include "app/TForm1.h"
#include "app/WindowFields.h"
#include "app/WindowReport.h"

namespace tessavo {

std::string WindowControls::text(Field field) const
{
    return EditOf(form_, field)->text().toStdString();
}

void WindowControls::setText(Field fieldName, const std::string& text)
{
    QLineEdit* field = EditOf(form_, fieldName);
    field->setText(QString::fromStdString(text));
    field->setCursorPosition(0);
    field->repaint();
}

bool WindowControls::checked(Switch option) const
{
    return CheckBoxOf(form_, option)->isChecked();
}

void WindowControls::showDropCount(int32_t dropped)
{
    TForm1::SetCaption(form_.Label10, DropSummary(dropped));
    form_.Label10->repaint();
}

std::optional<std::string> WindowControls::chooseAviFile()
{
    if (form_.dialogHooks().chooseAviFile)
        return form_.dialogHooks().chooseAviFile();
    QFileDialog& dialog = *form_.OpenDialog1;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> WindowControls::chooseImageFolder(const std::string& startFolder)
{
    if (form_.dialogHooks().chooseImageFolder)
        return form_.dialogHooks().chooseImageFolder(startFolder);
    const QString start = QString::fromStdString(startFolder);
    const QString folder = QFileDialog::getExistingDirectory(
        &form_, QString(), QDir(start).exists() ? start : QDir::currentPath());
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

std::optional<std::string> WindowControls::chooseCodec(const std::string& outputPath, int32_t bitCount)
{
    if (form_.dialogHooks().chooseCodec)
        return form_.dialogHooks().chooseCodec(outputPath, bitCount);
    const std::vector<CodecInfo> codecs =
        form_.media() ? form_.media()->Codecs() : std::vector<CodecInfo>{};
    return ChooseCodec(&form_, codecs, outputPath);
}

}  // namespace tessavo
