/*
 * Builds a modal chooser that lists the engine's codecs, one row each: the short name, whether it
 * keeps every pixel, and a description in the window's language when the codec is in kKnownCodecs.
 * The constructor reorders its own copy of the codecs, fills the tree in that order, preselects
 * "raw" and sizes the list. selectedCodec turns the current row back into a codec by its index, so
 * rows and codecs_ must stay in the same order. When serPurpose is given, the label above the list
 * changes as the current row moves onto or off the SER codec. ChooseCodec runs the dialog with
 * exec and reads the choice once it has closed.
 */
#include "app/CodecDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Words.h"

namespace tessavo {
namespace {

/// The engine's description without its English word on keeping pixels,
/// which the row says in its own column.
QString EngineDescription(const CodecInfo& codec)
{
    // A codec with no description is shown by its name.
    std::string text = codec.description.empty() ? codec.name : codec.description;
    // Each suffix is cut at most once, and only when text is longer than it, so the text never
    // becomes empty: "FFV1 (lossless)" becomes "FFV1", while " (lossy)" alone stays as it is.
    for (const std::string suffix : {" (lossless)", " (lossy)"})
        if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            text.erase(text.size() - suffix.size());
    return QString::fromStdString(text);
}

// Pairs an engine codec name with the source text QT_TRANSLATE_NOOP marks for the Words context;
// the text is translated only when Description looks it up.
struct KnownCodec {
    const char* name;
    const char* description;  ///< Russian source text of Words::tr
};

// Every codec the engine offers (video/Media.cpp, video/avi/CodecRegistry.cpp),
// described in the window's language rather than in the engine's English.
constexpr KnownCodec kKnownCodecs[] = {
    {"raw", QT_TRANSLATE_NOOP("Words", "Без сжатия (полные кадры)")},
    {"ser", QT_TRANSLATE_NOOP("Words", "SER, отсчёты камеры как есть")},
    {"tiff", QT_TRANSLATE_NOOP("Words", "Картинки TIFF в папке, 8 или 16 бит")},
    {"fits", QT_TRANSLATE_NOOP("Words", "Картинки FITS в папке, 8 или 16 бит, со временем каждого кадра")},
    {"png", QT_TRANSLATE_NOOP("Words", "Картинки PNG в папке, 8 или 16 бит")},
    {"ffv1", QT_TRANSLATE_NOOP("Words", "FFV1, видеокодек FFmpeg № 1")},
    {"ffvhuff", QT_TRANSLATE_NOOP("Words", "Huffyuv в варианте FFmpeg")},
    {"magicyuv", QT_TRANSLATE_NOOP("Words", "Видео MagicYUV")},
    {"utvideo", QT_TRANSLATE_NOOP("Words", "Ut Video")},
    {"huffyuv", QT_TRANSLATE_NOOP("Words", "Huffyuv / HuffYUV")},
    {"libx264rgb", QT_TRANSLATE_NOOP("Words", "H.264 (libx264) в RGB")},
    {"mjpeg", QT_TRANSLATE_NOOP("Words", "MJPEG (каждый кадр — картинка JPEG)")},
    {"mpeg4", QT_TRANSLATE_NOOP("Words", "MPEG-4, часть 2")},
    {"libx264", QT_TRANSLATE_NOOP("Words", "H.264 (libx264)")},
};

/// The codec's description in the window's language; a codec the window
/// does not know keeps the engine's words.
QString Description(const CodecInfo& codec)
{
    // A linear search by exact name; the first match wins.
    for (const KnownCodec& known : kKnownCodecs)
        if (codec.name == known.name)
            return Words::tr(known.description);
    return EngineDescription(codec);
}

}  // namespace

// codecs_ is a copy, so the reordering below leaves the caller's vector untouched.
CodecDialog::CodecDialog(const std::vector<CodecInfo>& codecs, const QString& purpose, QWidget* parent,
                         const QString& serPurpose)
    : QDialog(parent), codecs_(codecs)
{
    // The picture folders on top, then SER, then uncompressed AVI, which
    // stays the one chosen at first.
    std::stable_partition(codecs_.begin(), codecs_.end(), [](const CodecInfo& c) { return c.name == "raw"; });
    // Each later partition moves its codecs ahead of all the others and keeps their order, so the
    // last one has the first place: with S the SER codec and P a picture codec, [ffv1, raw, S, P]
    // becomes [raw, ffv1, S, P], then [S, raw, ffv1, P], then [P, S, raw, ffv1].
    std::stable_partition(codecs_.begin(), codecs_.end(),
                          [](const CodecInfo& c) { return c.name == kSerCodecName; });
    std::stable_partition(codecs_.begin(), codecs_.end(),
                          [](const CodecInfo& c) { return IsPictureCodec(c.name); });

    setWindowTitle(Words::tr("Сжатие видео"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* line = new QLabel(purpose, this);
    line->setObjectName(QStringLiteral("purpose"));
    layout->addWidget(line);

    list_ = new QTreeWidget(this);
    list_->setColumnCount(3);
    list_->setHeaderLabels({Words::tr("Кодек"), Words::tr("Качество"), Words::tr("Описание")});
    // No branch indent: the tree is used as a flat table of rows.
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    // Rows are created in codecs_ order, so row i is codecs_[i], which selectedCodec depends on.
    for (const CodecInfo& codec : codecs_) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(codec.name));
        row->setText(1, codec.lossless ? Words::tr("без потерь") : Words::tr("с потерями"));
        row->setText(2, Description(codec));
    }
    for (int column = 0; column < 3; ++column)
        list_->resizeColumnToContents(column);
    // The position of "raw" after the reordering. Without "raw" the first row is selected. With no
    // codecs nothing is current, and selectedCodec returns nullopt.
    const auto raw =
        std::find_if(codecs_.begin(), codecs_.end(), [](const CodecInfo& c) { return c.name == "raw"; });
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(
            list_->topLevelItem(raw == codecs_.end() ? 0 : static_cast<int>(raw - codecs_.begin())));
    // Every row whole: the columns, the frame and room for a scroll bar.
    const int rowsWidth = list_->header()->length() + 2 * list_->frameWidth() + 24;
    // The list is made wide enough for the wider of the two texts, so switching the label never
    // needs a wider dialog.
    const int lineWidth = std::max(line->sizeHint().width(), line->fontMetrics().horizontalAdvance(serPurpose));
    list_->setMinimumWidth(std::max(rowsWidth, lineWidth));
    // The lambda holds copies of both texts. It runs once for the preselected row and again on
    // every change of row. Because the label is the connection's context, the connection ends when
    // the label is destroyed.
    if (!serPurpose.isEmpty()) {
        const auto showFile = [this, line, purpose, serPurpose] {
            line->setText(selectedCodec() == std::optional<std::string>(kSerCodecName) ? serPurpose : purpose);
        };
        showFile();
        connect(list_, &QTreeWidget::currentItemChanged, line, showFile);
    }
    // Uniform row heights make the first row's height stand for every row.
    const int rowHeight = list_->topLevelItemCount() > 0 ? list_->sizeHintForRow(0) : 0;
    // Room for between 4 and 12 rows: 2 codecs still get 4 rows of space, while 20 get 12 and a
    // scroll bar.
    list_->setMinimumHeight(std::min(12, std::max(4, list_->topLevelItemCount())) * rowHeight +
                            list_->header()->sizeHint().height() + 2 * list_->frameWidth());
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the dialog in the same way as OK.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

std::optional<std::string> CodecDialog::selectedCodec() const
{
    // With no current item the index is -1, so the result is nullopt.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || row >= static_cast<int>(codecs_.size()))
        return std::nullopt;
    return codecs_[static_cast<size_t>(row)].name;
}

std::optional<std::string> ChooseCodec(QWidget* parent, const std::vector<CodecInfo>& codecs,
                                       const QString& purpose, const QString& serPurpose)
{
    // The dialog lives on the stack until the function returns, so its selection can still be read
    // after exec has returned.
    CodecDialog dialog(codecs, purpose, parent, serPurpose);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedCodec();
}

}  // namespace tessavo
