#include "ui/dialogs/MyYesWindow.h"

#include "platform/DesignLayout.h"
#include "platform/PictureBox.h"
#include "platform/TextColour.h"
#include "platform/WrapAnywhereLabel.h"
#include "ui/Pictures.h"
#include "ui/main/Window1.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using Lock = DesignLayout::Lock;

constexpr QSize kDesignSize(509, 185);
constexpr int kButtonHeight = 25;
// The design's text size 14, in pixels like the main window's 12: at 14
// points the two lines of a question wrap to three and the last is cut off.
constexpr int kQuestionTextSize = 14;

// Names the label and gives it the look of the window's black, wrapped, plain texts.
QLabel* styledAsText(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    TextColour::Set(label, QPalette::WindowText, Qt::black);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Neither button is the default: Return answers nothing.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}

MyYesWindow::MyYesWindow()
{
    Layout();
    CreateControls();
}

void MyYesWindow::Layout()
{
    // No parent and no place of its own: it opens where the desktop puts any
    // new dialog (Qt: about the middle of the screen, inside it), so it is not
    // placed through WindowPlacement.
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(kDesignSize);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    m_layout = new DesignLayout(this, kDesignSize);
}

void MyYesWindow::CreateControls() { _CreateControls0(); }

void MyYesWindow::_CreateControls0()
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_layout->place(GroupBox1, QRect(7, 24, 495, 121), Lock::Left | Lock::Top);

    // The detail is a folder path as often as not: one long word.
    LabelText2 = styledAsText(new WrapAnywhereLabel(GroupBox1), "LabelText2");
    m_layout->place(LabelText2, QRect(80, 89, 410, 48), Lock::Left | Lock::Top);

    LabelText = styledAsText(new QLabel(GroupBox1), "LabelText");
    QFont question = LabelText->font();
    question.setPixelSize(kQuestionTextSize);
    question.setBold(true);
    LabelText->setFont(question);
    m_layout->place(LabelText, QRect(80, 39, 410, 48), Lock::Left | Lock::Top);

    Canvas1 = new PictureBox(GroupBox1);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setBackdrop(Pictures::icon48());
    m_layout->place(Canvas1, QRect(14, 39, 48, 48), Lock::Left | Lock::Top);

    YesButton = makeButton(this, "YesButton", QStringLiteral("Yes"));
    m_layout->place(YesButton, QRect(318, 157, 80, 20), Lock::Left | Lock::Bottom);
    connect(YesButton, &QPushButton::clicked, this, &MyYesWindow::YesButton_Action);

    CancelButton = makeButton(this, "CancelButton", QStringLiteral("Cancel"));
    m_layout->place(CancelButton, QRect(410, 157, 80, 20), Lock::Left | Lock::Bottom);
    connect(CancelButton, &QPushButton::clicked, this, &MyYesWindow::CancelButton_Action);

    setTabOrder(CancelButton, YesButton);
}

void MyYesWindow::YesButton_Action()
{
    // Stored before the close, so the answer is in place by the time anything reacts to the window
    // closing.
    Window1::instance()->m_MyYesWindowResponse = true;
    close();
}

// Writes no answer: it relies on the false that Event_Open stored.
void MyYesWindow::CancelButton_Action() { close(); }

void MyYesWindow::Event_Open()
{
    m_layout->setPushButtonHeights(kButtonHeight);
    // The flag outlives this window's use, so a "Yes" to an earlier question would otherwise count
    // as the answer to this one when the user cancels or closes the window.
    Window1::instance()->m_MyYesWindowResponse = false;
}

// With the focus here, the space bar presses "Cancel" and not "Yes". This happens on each
// activation, so also when the user comes back from another window.
void MyYesWindow::Event_Activate() { CancelButton->setFocus(Qt::ActiveWindowFocusReason); }

bool MyYesWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // After the dialog's own handling, which would put the focus back where it was.
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return handled;
}

void MyYesWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through "Cancel", whatever has the focus.
    if (event->matches(QKeySequence::Cancel)) {
        CancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
