#pragma once
/// @file The run report in a window of its own: the picture scaled to the
/// dialog, and "Сохранить…" writing it as PNG, SVG or PDF.

#include <QDialog>
#include <QImage>
#include <QString>

#include "report/ReportFacts.h"

class QLabel;
class QPushButton;

namespace tessavo {

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    /// Draws the report of `facts` once; the dialog shows it scaled to its size.
    explicit ReportDialog(report::ReportFacts facts, QWidget* parent = nullptr);

    /// The report as drawn, at its full size.
    const QImage& picture() const { return picture_; }
    QPushButton* saveButton() const { return save_; }

    /// Writes the report to `path` (.png, .svg or .pdf); the failure in
    /// Russian, empty on success.
    QString Save(const QString& path) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Asks for a file and saves there; a failure in a message box.
    void ChooseAndSave();
    void FitPicture();

    report::ReportFacts facts_;
    QImage picture_;
    QLabel* view_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace tessavo
