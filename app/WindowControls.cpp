#include "app/WindowControls.h"

#include <QDir>
#include <QMessageBox>

#include "app/CodecDialog.h"
#include "app/TForm1.h"

namespace tessavo {
namespace {

QLineEdit* EditOf(TForm1& form, Edit edit)
{
    switch (edit) {
    case Edit::Edit1: return form.Edit1;
    case Edit::Edit2: return form.Edit2;
    case Edit::Edit3: return form.Edit3;
    case Edit::Edit4: return form.Edit4;
    case Edit::Edit5: return form.Edit5;
    case Edit::Edit6: return form.Edit6;
    case Edit::Edit7: return form.Edit7;
    case Edit::Edit8: return form.Edit8;
    case Edit::Edit9: return form.Edit9;
    }
    return form.Edit1;
}

QCheckBox* CheckBoxOf(TForm1& form, CheckBox box)
{
    switch (box) {
    case CheckBox::CheckBox1: return form.CheckBox1;
    case CheckBox::CheckBox2: return form.CheckBox2;
    case CheckBox::CheckBox3: return form.CheckBox3;
    case CheckBox::CheckBox4: return form.CheckBox4;
    case CheckBox::CheckBox5: return form.CheckBox5;
    }
    return form.CheckBox1;
}

}  // namespace

std::string WindowControls::text(Edit edit) const
{
    return EditOf(form_, edit)->text().toStdString();
}

void WindowControls::setText(Edit edit, const std::string& text)
{
    QLineEdit* field = EditOf(form_, edit);
    field->setText(QString::fromStdString(text));
    field->setCursorPosition(0);
    field->repaint();
}

bool WindowControls::checked(CheckBox box) const
{
    return CheckBoxOf(form_, box)->isChecked();
}

void WindowControls::setDropSummary(const std::string& text)
{
    TForm1::SetCaption(form_.Label10, QString::fromStdString(text));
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

void WindowControls::showMessage(const std::string& text)
{
    if (form_.dialogHooks().showMessage) {
        form_.dialogHooks().showMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, form_.windowTitle(), QString::fromStdString(text),
                    QMessageBox::Ok, &form_);
    box.exec();
}

}  // namespace tessavo
