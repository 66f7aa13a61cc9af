#pragma once
/// @file An image control: shows one picture at its natural size and takes the
/// picture's size, keeping its top-left corner.

#include <QImage>
#include <QWidget>

namespace tessavo {

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    /// Takes a copy of `picture` (implicitly shared) and resizes the control to
    /// it. A null picture leaves the control's size and shows nothing. Does not
    /// repaint at once; call repaint() for that.
    void setPicture(const QImage& picture);

    /// The picture as the overlay draws on it; changes show at the next paint.
    QImage& picture() { return picture_; }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace tessavo
