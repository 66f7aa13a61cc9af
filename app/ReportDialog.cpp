/*
 * Shows a run report in a dialog and saves it. The constructor renders facts_ once into picture_,
 * and FitPicture scales that into the label at construction and on every resize. Save passes
 * facts_ to report::WriteReport, so a saved file is drawn afresh for its format rather than taken
 * from picture_.
 */
#include "app/ReportDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/Words.h"
#include "report/ReportRender.h"

namespace tessavo {

ReportDialog::ReportDialog(report::ReportFacts facts, QWidget* parent) : QDialog(parent), facts_(std::move(facts))
{
    setWindowTitle(Words::tr("Отчёт о прогоне"));
    const report::ReportImage image = report::RenderReport(facts_);
    // QImage wraps the render's buffer without copying it. copy() is needed because that buffer
    // goes away with image at the end of the constructor.
    picture_ =
        QImage(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_ARGB32_Premultiplied)
            .copy();
    view_ = new QLabel(this);
    view_->setAlignment(Qt::AlignCenter);
    view_->setMinimumSize(160, 120);
    // The Ignored policy lets the label shrink below its pixmap, so the dialog can be made
    // smaller.
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    save_ = new QPushButton(Words::tr("Сохранить…"), this);
    connect(save_, &QPushButton::clicked, this, &ReportDialog::ChooseAndSave);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    // The whole page when the screen has room for it, else as much as fits.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() * 0.9;
    // Example: a 1200 by 1600 picture on a 1920 by 1040 available screen gives room of 1728 by
    // 936. Bounded by the picture plus margins, that becomes 1224 by 936, and the picture scaled
    // into it with its aspect kept is 702 by 936.
    resize(picture_.size().scaled(room.boundedTo(picture_.size() + QSize(24, 60)), Qt::KeepAspectRatio));
    FitPicture();
}

void ReportDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitPicture();
}

void ReportDialog::FitPicture()
{
    if (picture_.isNull())
        return;
    view_->setPixmap(QPixmap::fromImage(
        picture_.scaled(view_->size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString ReportDialog::Save(const QString& path) const
{
    const std::optional<report::WriteFailure> failure = report::WriteReport(path.toStdString(), facts_);
    if (!failure)
        return QString();
    if (*failure == report::WriteFailure::UnknownFormat)
        return Words::tr("Отчёт сохраняется как PNG, SVG или PDF: имя файла «%1» должно кончаться на .png, "
                         ".svg или .pdf.")
            .arg(path);
    return Words::tr("Не удалось записать отчёт в файл «%1».").arg(path);
}

void ReportDialog::ChooseAndSave()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, Words::tr("Сохранить отчёт"),
                                                QFileInfo(QString::fromStdString(facts_.input.name)).baseName() +
                                                    Words::tr("_отчёт.png"),
                                                QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"), &filter);
    if (path.isEmpty())
        return;
    // A name without one of the three extensions takes the chosen filter's.
    if (!report::FormatOf(path.toStdString()))
        path += filter.startsWith(QStringLiteral("SVG"))   ? QStringLiteral(".svg")
                : filter.startsWith(QStringLiteral("PDF")) ? QStringLiteral(".pdf")
                                                           : QStringLiteral(".png");
    const QString failure = Save(path);
    if (!failure.isEmpty())
        QMessageBox::warning(this, Words::tr("Отчёт"), failure);
}

}  // namespace tessavo
