#pragma once
/// @file An image control: shows one picture and takes its size, keeping its
/// top-left corner. A picture that fits the control's box is shown at its
/// natural size; a larger one is scaled down, its proportions kept, until it
/// fits, so that a view never reaches over the controls around it.

#include <QImage>
#include <QWidget>

namespace tessavo {

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    /// The largest size the control may take; empty: no limit.
    void setBox(QSize box) { box_ = box; }
    QSize box() const { return box_; }
    /// The size a picture of `natural` size is shown at: itself when it fits
    /// the box, else the largest size of its proportions inside the box.
    QSize fittedSize(QSize natural) const;

    /// Takes a copy of `picture` (implicitly shared), scaled to fit the box
    /// when it does not, and resizes the control to it. A null picture leaves
    /// the control's size and shows nothing. Does not repaint at once.
    void setPicture(const QImage& picture);

    /// The picture as shown, at the control's size.
    QImage& picture() { return picture_; }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QSize box_;
};

}  // namespace tessavo
