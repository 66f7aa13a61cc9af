/*
 * Shows one QImage at the widget's top-left, with the widget sized to the picture. setPicture
 * scales a picture that is too large down to fittedSize before storing it, so paintEvent copies
 * pixels one to one.
 */
#include "app/ImageControl.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessavo {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

QSize ImageControl::fittedSize(QSize natural) const
{
    if (box_.isEmpty() || (natural.width() <= box_.width() && natural.height() <= box_.height()))
        return natural;
    // 2000×1000 in an 800×600 box becomes 800×400. expandedTo keeps each side at least 1: 10000×1
    // in a 100×100 box scales to 100×0, which becomes 100×1.
    return natural.scaled(box_, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void ImageControl::setPicture(const QImage& picture)
{
    const QSize fitted = fittedSize(picture.size());
    picture_ = picture.isNull() || fitted == picture.size()
                   ? picture
                   : picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!picture_.isNull() && size() != picture_.size())
        resize(picture_.size());
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // Only the exposed rectangle is drawn, and it is taken from the same place in the picture
    // because the widget and the picture have the same size.
    painter.drawImage(event->rect().topLeft(), picture_, event->rect());
}

}  // namespace tessavo
