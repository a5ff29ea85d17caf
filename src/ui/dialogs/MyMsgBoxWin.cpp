/*
 * Builds a small message window with an icon, a bold wrapped text and an "OK" button that closes
 * it. The constructor sets up the window and then its controls at fixed pixel positions, so
 * resizing the window does not move them. The controls are children of the window and are deleted
 * with it. The text label is created empty, and the open step afterwards adjusts the button
 * height.
 */
#include "ui/dialogs/MyMsgBoxWin.h"

#include "platform/PictureBox.h"
#include "platform/TextColour.h"
#include "ui/Pictures.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kButtonHeight = 25;
}

MyMsgBoxWin::MyMsgBoxWin()
{
    Layout();
    CreateControls();
}

void MyMsgBoxWin::Layout()
{
    // Placed by the desktop, as the yes/cancel window is, not by WindowPlacement.
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(382, 137);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(false);
}

void MyMsgBoxWin::CreateControls()
{
    Canvas1 = new PictureBox(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setBackdrop(Pictures::icon48());
    Canvas1->setGeometry(20, 41, 48, 48);

    MyMsgBoxText = new QLabel(this);
    MyMsgBoxText->setObjectName(QStringLiteral("MyMsgBoxText"));
    QFont bold = MyMsgBoxText->font();
    bold.setBold(true);
    MyMsgBoxText->setFont(bold);
    TextColour::Set(MyMsgBoxText, QPalette::WindowText, Qt::black);
    MyMsgBoxText->setWordWrap(true);
    MyMsgBoxText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Markup characters in a message appear literally instead of being read as rich text.
    MyMsgBoxText->setTextFormat(Qt::PlainText);
    MyMsgBoxText->setGeometry(88, 41, 266, 76);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // The cancel button: Escape presses it; Return does not.
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    PushButton1->setGeometry(274, 105, 80, 20);
    connect(PushButton1, &QPushButton::clicked, this, &MyMsgBoxWin::PushButton1_Action);
}

void MyMsgBoxWin::PushButton1_Action() { close(); }

// Replaces only the height, so position and width stay and a repeated call changes nothing more:
// "OK" grows from 20 to 25 pixels and then covers y 105 to 129, inside the 137-pixel window.
void MyMsgBoxWin::Event_Open()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QRect r = button->geometry();
        r.setHeight(kButtonHeight);
        button->setGeometry(r);
    }
}
