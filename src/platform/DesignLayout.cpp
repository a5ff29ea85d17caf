/*
 * Keeps every placed control's rectangle in window coordinates and converts it to the parent's
 * coordinates only when setting the geometry. A resize of the content widget reaches eventFilter,
 * which shifts or stretches the stored rectangles by the change in size and then applies them.
 */
#include "platform/DesignLayout.h"

#include <QPushButton>
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

DesignLayout::DesignLayout(QWidget* content, QSize designSize)
    : QObject(content), m_content(content), m_designSize(designSize), m_size(designSize)
{
    content->installEventFilter(this);
}

void DesignLayout::place(QWidget* control, QRect windowRect, Locks locks)
{
    // Rectangles are given for the design size; a control added after a resize
    // still lands where it would have been had it been there from the start.
    m_index.insert(control, m_entries.size());
    // With a design width of 800 and a present width of 900, a control locked right at x = 700 is
    // stored at x = 800.
    m_entries.push_back({control, follow(windowRect, locks, m_size - m_designSize), locks});
    apply(m_entries.back());
}

QRect DesignLayout::windowRect(const QWidget* control) const
{
    const auto it = m_index.constFind(control);
    return it == m_index.cend() ? QRect() : m_entries[*it].rect;
}

DesignLayout::Locks DesignLayout::locks(const QWidget* control) const
{
    const auto it = m_index.constFind(control);
    return it == m_index.cend() ? Locks() : m_entries[*it].locks;
}

bool DesignLayout::isPlaced(const QWidget* control) const
{
    return m_index.contains(control);
}

void DesignLayout::setWindowRect(QWidget* control, QRect windowRect)
{
    const auto it = m_index.constFind(control);
    // Controls that were not placed are left alone.
    if (it == m_index.cend())
        return;
    m_entries[*it].rect = windowRect;
    // Children of a moved container keep their window positions.
    for (const Entry& e : m_entries)
        if (e.widget && (e.widget == control || control->isAncestorOf(e.widget)))
            apply(e);
}

void DesignLayout::setPushButtonHeights(int height)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        QWidget* control = m_entries[i].widget;
        if (!qobject_cast<QPushButton*>(control))
            continue;
        // The height changes in the stored rectangle, so later resizes start from it.
        QRect r = m_entries[i].rect;
        r.setHeight(height);
        setWindowRect(control, r);
    }
}

void DesignLayout::setChildOrigin(QWidget* container, QPoint offsetInside)
{
    // Nothing moves here; the offset counts from the next time a child is applied.
    m_childOrigins.insert(container, offsetInside);
}

QPoint DesignLayout::originOf(const QWidget* container) const
{
    // Climbs the parents, adding their positions, until it meets a placed container, the content
    // widget or no parent at all.
    if (!container || container == m_content)
        return {0, 0};
    QPoint origin;
    const auto it = m_index.constFind(container);
    if (it != m_index.cend())
        origin = m_entries[*it].rect.topLeft();
    else
        origin = originOf(container->parentWidget()) + container->pos();
    return origin + m_childOrigins.value(container);
}

void DesignLayout::apply(const Entry& entry) const
{
    // The control may have been deleted since; its entry stays so that the indexes in m_index
    // remain valid.
    if (!entry.widget)
        return;
    const QPoint origin = originOf(entry.widget->parentWidget());
    entry.widget->setGeometry(entry.rect.translated(-origin));
}

QRect DesignLayout::follow(QRect rect, Locks locks, QSize delta)
{
    // Locked to both sides a control stretches, locked to the right alone it moves, and without
    // the right lock it stays.
    if (locks & Right) {
        if (locks & Left)
            rect.setWidth(rect.width() + delta.width());
        else
            rect.translate(delta.width(), 0);
    }
    if (locks & Bottom) {
        if (locks & Top)
            rect.setHeight(rect.height() + delta.height());
        else
            rect.translate(0, delta.height());
    }
    return rect;
}

void DesignLayout::follow(QSize newSize)
{
    const QSize delta = newSize - m_size;
    m_size = newSize;
    if (delta.isNull())
        return;
    // All rectangles are updated before the first is applied, because apply subtracts the
    // container's stored position.
    for (Entry& e : m_entries)
        e.rect = follow(e.rect, e.locks, delta);
    for (const Entry& e : m_entries)
        apply(e);
}

bool DesignLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        follow(static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
}
