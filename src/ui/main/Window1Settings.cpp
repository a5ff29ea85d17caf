// What the main window keeps between runs: written whole when it closes
// after a finished start-up.
#include "ui/main/Window1.h"

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "tester/MacroSettings.h"

#include <QCheckBox>
#include <QMenuBar>

QString Window1::itemCheckKey(int index)
{
    static const QStringList keys = {
        QStringLiteral("MCUChecked"),   QStringLiteral("SVGAChecked"),  QStringLiteral("FPGA0Checked"),
        QStringLiteral("FPGA1Checked"), QStringLiteral("FPGA2Checked"), QStringLiteral("FPGA3Checked"),
        QStringLiteral("FPGA4Checked"),
    };
    return keys.value(index);
}

void Window1::itemCheckClose(int index)
{
    EasyPrefs::SetPrefBoolean(itemCheckKey(index), itemChecks()[index]->isChecked());
}

void Window1::MCUcheck_Close() { itemCheckClose(0); }
void Window1::SVGAcheck_Close() { itemCheckClose(1); }
void Window1::FPGA0check_Close() { itemCheckClose(2); }
void Window1::FPGA1check_Close() { itemCheckClose(3); }
void Window1::FPGA2check_Close() { itemCheckClose(4); }
void Window1::FPGA3check_Close() { itemCheckClose(5); }
void Window1::FPGA4check_Close() { itemCheckClose(6); }

// The saved edges are the content area's, read and applied alike: a window
// manager's frame around it must not shift the window at every start.
int Window1::leftEdge() const { return geometry().left(); }

int Window1::topEdge() const { return geometry().top(); }

void Window1::setLeftEdge(int left) { setEdges(QPoint(left, topEdge())); }

void Window1::setTopEdge(int top) { setEdges(QPoint(leftEdge(), top)); }

void Window1::setEdges(const QPoint& leftTop) { setGeometry(QRect(leftTop, size())); }

int Window1::contentWidth() const { return width(); }

int Window1::menuBarHeight() const
{
    // Until the bar has been shown and laid out once, its own height is
    // whatever it had as a loose widget (hundreds of pixels on X).
    const QMenuBar* bar = menuBar();
    return bar->isVisible() ? bar->height() : bar->sizeHint().height();
}

int Window1::contentHeight() const { return height() - menuBarHeight(); }

void Window1::setContentWidth(int width) { resize(width, height()); }

void Window1::setContentHeight(int height) { resize(width(), height + menuBarHeight()); }

void Window1::Event_Close()
{
    // Only a close during the real start-up skips the writing; a device test
    // sets the start-up mark for a moment too, and a close then must save.
    if (!m_startupFinished)
        return;
    EasyPrefs::SetPrefBoolean(QStringLiteral("PortCheck"), Globals::m_PortCheck);
    EasyPrefs::SetPrefString(QStringLiteral("PortField"), Globals::m_PortField);
    EasyPrefs::SetPrefNumber(QStringLiteral("winLEFT"), leftEdge());
    EasyPrefs::SetPrefNumber(QStringLiteral("winWIDTH"), contentWidth());
    EasyPrefs::SetPrefNumber(QStringLiteral("winTOP"), topEdge());
    EasyPrefs::SetPrefNumber(QStringLiteral("winHEIGHT"), contentHeight());
    if (m_Agree)
        EasyPrefs::SetPrefNumber(QStringLiteral("First"), 1);
    EasyPrefs::SetPrefNumber(QStringLiteral("Tab"), Globals::m_TabPanel);
    EasyPrefs::SetPrefString(QStringLiteral("FolderPath"), Globals::m_FolderPath);
    EasyPrefs::SetPrefString(QStringLiteral("ConfigFolderPath"), Globals::m_ConfigFolderPath);
    EasyPrefs::SetPrefNumber(QStringLiteral("Port"), m_Port);
    EasyPrefs::SetPrefString(QStringLiteral("PortName"), m_PortName);
    EasyPrefs::SetPrefBoolean(QStringLiteral("Verbose"), Globals::m_Verbose);
    EasyPrefs::SetPrefBoolean(QStringLiteral("AdvancedMode"), Globals::m_AdvancedMode);
    for (int i = 0; i < MacroSettings::kMacroCount; ++i)
        EasyPrefs::SetPrefString(MacroSettings::ButtonKey(i), mCommandMacroButtonText.value(i));
    for (int i = 0; i < MacroSettings::kMacroCount; ++i)
        EasyPrefs::SetPrefString(MacroSettings::CommandKey(i), mCommandMacroCommandText.value(i));
    EasyPrefs::WritePrefsFile();
}
