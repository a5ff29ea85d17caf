/*
 * Keeps one picture and schedules a repaint whenever it is replaced; with a null picture nothing
 * is painted at all.
 */
#include "platform/PictureBox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void PictureBox::setBackdrop(const QImage& picture)
{
    m_backdrop = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_backdrop);
}
