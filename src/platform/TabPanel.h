#pragma once

#include <QVector>
#include <QWidget>

class QTabBar;

// Tabs along the top edge, one page per tab. Pages sit at a fixed offset below
// the tabs, so controls can be placed on them by window coordinates.
class TabPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabBarHeight = 28;

    explicit TabPanel(QWidget* parent = nullptr);

    QWidget* addPage(const QString& caption);
    QWidget* page(int index) const;
    int pageCount() const;
    QString caption(int index) const;
    QTabBar* tabBar() const { return m_tabs; }

    // The selected page; setting it from code changes the page like a click.
    int value() const;
    void setValue(int index);

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(int index);

    QTabBar* m_tabs;
    QVector<QWidget*> m_pages;
};
