/*
 * Pairs a tab bar with a set of frames and shows the frame whose number equals the current tab. A
 * click or setValue changes the bar's current tab; the bar's signal then shows the matching page
 * and raises Change, in that order. Tabs and pages are tied by position alone, so addPage extends
 * both together.
 */
#include "platform/TabPanel.h"

#include <QFrame>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QTabBar>

namespace {
// The style's own tab padding makes five captions at 12 points wider than
// the panel and taller than the bar, which then clips them and grows scroll
// arrows; this padding lets them fit.
class CompactTabs : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_TabBarTabHSpace:
            return 18;
        case PM_TabBarTabVSpace:
            return 8;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};
}

TabPanel::TabPanel(QWidget* parent) : QWidget(parent), m_tabs(new QTabBar(this))
{
    auto* style = new CompactTabs;
    // setStyle takes no ownership, so the style is made a child of the bar and goes with it.
    style->setParent(m_tabs);
    m_tabs->setStyle(style);
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    m_tabs->setGeometry(0, 0, width(), kTabBarHeight);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        showPage(index);
        emit Change();
    });
}

QWidget* TabPanel::addPage(const QString& caption)
{
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(0, kTabBarHeight, width(), height() - kTabBarHeight);
    m_pages.push_back(frame);
    const QSignalBlocker quiet(m_tabs);   // the first tab is selected without a Change
    m_tabs->addTab(caption);
    // The blocked signal would have shown the page, so this does it; a second page added while tab
    // 0 is current is hidden here.
    showPage(m_tabs->currentIndex());
    return frame;
}

QWidget* TabPanel::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

int TabPanel::pageCount() const { return m_pages.size(); }

QString TabPanel::caption(int index) const { return m_tabs->tabText(index); }

int TabPanel::value() const { return m_tabs->currentIndex(); }

// Setting the tab that is already current raises no signal, so no Change follows.
void TabPanel::setValue(int index) { m_tabs->setCurrentIndex(index); }

void TabPanel::showPage(int index)
{
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == index);
}

void TabPanel::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    m_tabs->setGeometry(0, 0, size.width(), kTabBarHeight);
    // Hidden pages are resized too, so they fit when their tab is chosen.
    for (QWidget* page : m_pages)
        page->setGeometry(0, kTabBarHeight, size.width(), size.height() - kTabBarHeight);
    QWidget::resizeEvent(event);
}
