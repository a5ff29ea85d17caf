/*
 * Measures and paints the text with the same options, so the height given to layouts matches the
 * lines drawn. heightForWidth takes the margins off the width, has textSize break the text in what
 * is left and adds the margins to the resulting height; paintEvent draws inside the same margins.
 */
#include "platform/WrapAnywhereLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

WrapAnywhereLabel::WrapAnywhereLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QTextOption WrapAnywhereLabel::textOption() const
{
    QTextOption option(alignment());
    option.setWrapMode(kWrapMode);
    return option;
}

QSize WrapAnywhereLabel::textSize(int width) const
{
    QTextLayout layout(text(), font());
    layout.setTextOption(textOption());
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Rounded up so that no fraction of a pixel is cut off: 31.2 becomes 32.
    return {int(std::ceil(widest)), int(std::ceil(height))};
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return textSize(width - margins.left() - margins.right()).height() + margins.top() + margins.bottom();
}

QSize WrapAnywhereLabel::sizeHint() const
{
    // Keeps the present width and asks for the height the text needs there, so the hint changes
    // with the width.
    return {width(), heightForWidth(width())};
}

QSize WrapAnywhereLabel::minimumSizeHint() const { return sizeHint(); }

void WrapAnywhereLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    painter.drawText(QRectF(room), text(), textOption());
}
