#include "app/ImageControl.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessavo {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ImageControl::setPicture(const QImage& picture)
{
    picture_ = picture;
    if (!picture_.isNull() && size() != picture_.size())
        resize(picture_.size());
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), picture_, event->rect());
}

}  // namespace tessavo
