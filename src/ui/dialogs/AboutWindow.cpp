/*
 * Builds and runs a small fixed-size window with the program's name, a version line, an icon and
 * two buttons. The constructor sets up the frame and the layout, then places the controls through
 * that layout; Event_Open later adjusts the buttons, centres the window and shows it. One button
 * opens the license text in LicenseView, handing over the file name through
 * Globals::fileToDisplay, and the other closes the window. A mouse click that no child widget
 * takes closes it as well, with m_pressAccepted tying the release to its press.
 */
#include "ui/dialogs/AboutWindow.h"

#include "app/App.h"
#include "app/Globals.h"
#include "platform/DesignLayout.h"
#include "platform/PictureBox.h"
#include "platform/TextColour.h"
#include "platform/WindowPlacement.h"
#include "ui/Pictures.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr QSize kDesignSize(398, 213);
constexpr int kButtonHeight = 25;
// The design's text size 12 is measured in pixels, as on the main window.
constexpr int kVersionTextSize = 12;

QLabel* blackCentredLine(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    TextColour::Set(label, QPalette::WindowText, Qt::black);
    return label;
}

}

AboutWindow::AboutWindow()
{
    // Layout has to come first: CreateControls places the controls through the m_layout it
    // creates.
    Layout();
    CreateControls();
}

void AboutWindow::Layout()
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kDesignSize);
    m_layout = new DesignLayout(this, kDesignSize);
}

void AboutWindow::CreateControls()
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_layout->place(GroupBox1, QRect(20, 20, 358, 141));

    StaticText2 = blackCentredLine(QString(), GroupBox1, "StaticText2");
    QFont large = StaticText2->font();
    large.setPixelSize(kVersionTextSize);
    StaticText2->setFont(large);
    m_layout->place(StaticText2, QRect(127, 54, 144, 20));
    StaticText2_Open();

    Canvas1 = new PictureBox(GroupBox1);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setBackdrop(Pictures::icon48());
    m_layout->place(Canvas1, QRect(37, 34, 51, 51));

    StaticText1 = blackCentredLine(QStringLiteral("Vantrell Q9 Utility"), GroupBox1, "StaticText1");
    m_layout->place(StaticText1, QRect(127, 34, 144, 20));

    // Neither button answers Return or Escape.
    PushButton1 = new QPushButton(QStringLiteral("View License Agreement"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setAutoDefault(false);
    m_layout->place(PushButton1, QRect(20, 176, 182, 20));
    connect(PushButton1, &QPushButton::clicked, this, &AboutWindow::PushButton1_Action);

    PushButton2 = new QPushButton(QStringLiteral("Ok"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setAutoDefault(false);
    m_layout->place(PushButton2, QRect(292, 176, 86, 20));
    connect(PushButton2, &QPushButton::clicked, this, &AboutWindow::PushButton2_Action);

    QWidget::setTabOrder(PushButton1, PushButton2);
}

void AboutWindow::StaticText2_Open() { StaticText2->setText(QStringLiteral("Version ") + App::ShortVersion()); }

void AboutWindow::PushButton1_Action()
{
    // Set before the viewer is fetched, because LicenseView::Event_Open reads this name when it
    // loads the document.
    Globals::fileToDisplay = QStringLiteral("License.rtf");
    LicenseView* view = LicenseView::instance();
    // A viewer that could not read the document has said so and closed itself.
    if (!view->isVisible())
        return;
    // Comes after the viewer's own opening step, which sets the title "Q9 License Agreement"; in
    // the other order that title would win.
    view->setWindowTitle(QStringLiteral("Q9 Utility License Agreement"));
    view->show();
    view->raise();
    view->activateWindow();
}

void AboutWindow::PushButton2_Action() { close(); }

// The result becomes the event's accepted state; returning false would also make the matching
// release do nothing.
bool AboutWindow::Event_MouseDown() { return true; }

void AboutWindow::Event_MouseUp() { close(); }

// Presses on the group box and the labels arrive here too, since those widgets ignore them and Qt
// passes them up to the parent. Neither handler tests the button or the position, so a right click
// counts as well.
void AboutWindow::mousePressEvent(QMouseEvent* event)
{
    m_pressAccepted = Event_MouseDown();
    event->setAccepted(m_pressAccepted);
}

void AboutWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAccepted) {
        event->ignore();
        return;
    }
    // Cleared before the close, so one accepted press can close the window once.
    m_pressAccepted = false;
    event->accept();
    Event_MouseUp();
}

void AboutWindow::Event_Open()
{
    m_layout->setPushButtonHeights(kButtonHeight);

    // Read before show(), after which this window could itself be the active one.
    QWidget* front = QApplication::activeWindow();
    if (!front)
        front = Window1::existing();
    WindowPlacement::CentreOver(this, front);
    show();
}
