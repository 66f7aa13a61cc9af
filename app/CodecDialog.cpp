#include "app/CodecDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessavo {

CodecDialog::CodecDialog(const std::vector<CodecInfo>& codecs, const std::string& outputPath,
                         QWidget* parent)
    : QDialog(parent), codecs_(codecs)
{
    // SER on top, then uncompressed AVI, which stays the one chosen at first.
    std::stable_partition(codecs_.begin(), codecs_.end(),
                          [](const CodecInfo& c) { return c.name == "raw"; });
    std::stable_partition(codecs_.begin(), codecs_.end(),
                          [](const CodecInfo& c) { return c.name == kSerCodecName; });

    setWindowTitle(QStringLiteral("Сжатие видео"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QFileInfo(QString::fromStdString(outputPath)).fileName(), this);
    layout->addWidget(file);

    list_ = new QListWidget(this);
    for (const CodecInfo& codec : codecs_) {
        QString text = QString::fromStdString(codec.description.empty() ? codec.name : codec.description);
        list_->addItem(text);
    }
    const auto raw = std::find_if(codecs_.begin(), codecs_.end(),
                                  [](const CodecInfo& c) { return c.name == "raw"; });
    if (list_->count() > 0)
        list_->setCurrentRow(raw == codecs_.end() ? 0 : static_cast<int>(raw - codecs_.begin()));
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

std::optional<std::string> CodecDialog::selectedCodec() const
{
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(codecs_.size()))
        return std::nullopt;
    return codecs_[static_cast<size_t>(row)].name;
}

std::optional<std::string> ChooseCodec(QWidget* parent, const std::vector<CodecInfo>& codecs,
                                       const std::string& outputPath)
{
    CodecDialog dialog(codecs, outputPath, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedCodec();
}

}  // namespace tessavo
