#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

// Places controls by their window coordinates (top-left of the window's content
// area), whatever container holds them, and keeps them anchored to the window
// edges they are locked to when the content area is resized.
class DesignLayout : public QObject {
    Q_OBJECT
public:
    enum Lock { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8 };
    Q_DECLARE_FLAGS(Locks, Lock)

    // content: the widget whose top-left corner is the window origin;
    // designSize: its size for which the given rectangles hold.
    DesignLayout(QWidget* content, QSize designSize);

    // Registers a control at a window rectangle and applies it at once.
    // Containers must be placed before the controls inside them.
    void place(QWidget* control, QRect windowRect, Locks locks = None);

    // Where a control stands now, in window coordinates.
    QRect windowRect(const QWidget* control) const;
    Locks locks(const QWidget* control) const;
    // Moves or resizes a registered control, in window coordinates.
    void setWindowRect(QWidget* control, QRect windowRect);
    bool isPlaced(const QWidget* control) const;
    // Gives every placed push button that height, keeping its top edge: the
    // windows' open steps make their buttons taller than designed.
    void setPushButtonHeights(int height);

    // A container whose children's origin sits at a fixed offset inside it
    // (a tab panel's pages below the tab bar) is told here.
    void setChildOrigin(QWidget* container, QPoint offsetInside);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QRect rect;
        Locks locks;
    };
    void apply(const Entry& entry) const;
    void follow(QSize newSize);
    static QRect follow(QRect rect, Locks locks, QSize delta);
    QPoint originOf(const QWidget* container) const;

    QWidget* m_content;
    QSize m_designSize;
    QSize m_size;
    QVector<Entry> m_entries;
    QHash<const QWidget*, int> m_index;
    QHash<const QWidget*, QPoint> m_childOrigins;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DesignLayout::Locks)
