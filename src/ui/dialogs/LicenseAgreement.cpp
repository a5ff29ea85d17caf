/*
 * Presents the license text with a Yes and a No button and passes the answer to Window1::m_Agree.
 * Event_Open shows the window first and then loads the RTF file from the help folder into
 * TextArea1. If that fails, it sets kill, disables both buttons and starts Timer1, whose handler
 * reports the error and quits the program. The timer puts the report off until Event_Open has
 * returned and the caller's modal loop can run.
 */
#include "ui/dialogs/LicenseAgreement.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/DesignLayout.h"
#include "platform/ProgressWheel.h"
#include "platform/Quit.h"
#include "platform/RtfReader.h"
#include "platform/WindowPlacement.h"
#include "ui/main/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {

using Lock = DesignLayout::Lock;

constexpr QSize kDesignSize(680, 503);
constexpr int kButtonHeight = 25;
// Long enough for the caller's modal show to be running when the error appears.
constexpr int kKillDelayMs = 250;

const QString kAgreementFile = QStringLiteral("License.rtf");

}

// The order matters: Layout creates the m_layout through which CreateControls places the widgets.
LicenseAgreement::LicenseAgreement()
{
    Layout();
    CreateControls();
}

void LicenseAgreement::Layout()
{
    setWindowTitle(QStringLiteral("Software License Agreement"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // Its one caller shows it modally; being modal before the opening makes it
    // visible already keeps it modal once the caller's modal loop runs.
    setWindowModality(Qt::ApplicationModal);
    // The design size is just the starting size here: the limits below leave the window resizable,
    // and the locks given with each control tell the layout which edges to hold.
    resize(kDesignSize);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    m_layout = new DesignLayout(this, kDesignSize);
}

void LicenseAgreement::CreateControls()
{
    StaticText1 = new QLabel(
        QStringLiteral("Please read the following License Agreement.  Scroll down to see the rest of the agreement."),
        this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_layout->place(StaticText1, QRect(0, 7, 680, 20), Lock::Left | Lock::Top);

    StaticText2 = new QLabel(QStringLiteral("Do you accept all the terms of the preceding License Agreement?  "
                                            "If you choose No, the program will close.  "
                                            "To use this software, you must accept this agreement."),
                             this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setWordWrap(true);
    StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_layout->place(StaticText2, QRect(42, 422, 575, 40), Lock::Left | Lock::Bottom);

    // Neither button answers Return or Escape.
    BevelButton1 = new QPushButton(QStringLiteral("Yes"), this);
    BevelButton1->setObjectName(QStringLiteral("BevelButton1"));
    BevelButton1->setAutoDefault(false);
    m_layout->place(BevelButton1, QRect(489, 466, 80, 22), Lock::Right | Lock::Bottom);
    connect(BevelButton1, &QPushButton::clicked, this, &LicenseAgreement::BevelButton1_Action);

    BevelButton2 = new QPushButton(QStringLiteral("No"), this);
    BevelButton2->setObjectName(QStringLiteral("BevelButton2"));
    BevelButton2->setAutoDefault(false);
    m_layout->place(BevelButton2, QRect(581, 466, 80, 22), Lock::Right | Lock::Bottom);
    connect(BevelButton2, &QPushButton::clicked, this, &LicenseAgreement::BevelButton2_Action);

    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Locked on all four sides, unlike the other controls. In the design it ends at y 35 + 385 =
    // 420, two pixels above StaticText2 at 422.
    m_layout->place(TextArea1, QRect(15, 35, 650, 385), Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    // A child of the text area, so it lies over the text. Its centre is (324 + 16, 211 + 16) =
    // (340, 227), the middle of TextArea1's rectangle to within a pixel.
    ProgressWheel1 = new ProgressWheel(TextArea1);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    m_layout->place(ProgressWheel1, QRect(324, 211, 32, 32), Lock::Left | Lock::Top);

    // Created idle; Event_Open starts it when the agreement could not be loaded.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(Clock::TimerMs(kKillDelayMs));
    connect(Timer1, &QTimer::timeout, this, &LicenseAgreement::Timer1_Action);

    QWidget::setTabOrder(BevelButton1, BevelButton2);
    QWidget::setTabOrder(BevelButton2, TextArea1);
}

void LicenseAgreement::Event_Open()
{
    ProgressWheel1->show();
    WindowPlacement::CentreOver(this, nullptr);
    show();

    m_layout->setPushButtonHeights(kButtonHeight);

    QFile file(QDir(Globals::appHelpFolder).filePath(kAgreementFile));
    // The empty check comes first because QDir takes an empty path as the current directory, where
    // an unrelated License.rtf could be picked up. isFile() turns down a folder of that name, and
    // open() runs last, so a file that exists but cannot be read also counts as a failure.
    if (Globals::appHelpFolder.isEmpty() || !QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) {
        kill = true;
    } else {
        // The bytes as they are: the RTF reader knows the document's encoding.
        RtfReader::Load(TextArea1->document(), file.readAll());
        // The wheel has been showing since before the window appeared; both outcomes hide it, here
        // and in the failure branch below.
        ProgressWheel1->hide();
        TextArea1->repaint();
        file.close();
    }

    if (kill) {
        // An agreement nobody could read cannot be accepted before the error shows.
        BevelButton1->setEnabled(false);
        BevelButton2->setEnabled(false);
        ProgressWheel1->hide();
        // Without single shot the timer would fire again while the message box is open, because
        // the box runs its own event loop, and the errors would pile up.
        Timer1->setSingleShot(true);
        Timer1->start();
    }
}

void LicenseAgreement::Timer1_Action()
{
    // Blocks until the user dismisses the box, so the program does not quit before the message has
    // been read.
    QMessageBox::warning(this, QString(),
                         QStringLiteral("ERROR: File not found! (License.rtf)") + u'\n'
                             + QStringLiteral("The HELP folder must be in the same") + u'\n'
                             + QStringLiteral("location as the Q9 Utility app."));
    Quit::Quit(0);
}

// Writing the answer after close() is still in time for a caller waiting in the modal loop: that
// loop returns only once this handler has finished. Closing from the title bar runs neither button
// handler, so m_Agree then keeps the value it had.
void LicenseAgreement::BevelButton1_Action()
{
    close();
    Window1::instance()->m_Agree = true;
}

void LicenseAgreement::BevelButton2_Action()
{
    close();
    Window1::instance()->m_Agree = false;
}

void LicenseAgreement::keyPressEvent(QKeyEvent* event)
{
    // A dialog would close on Escape; this window answers only through its buttons.
    if (event->matches(QKeySequence::Cancel)) {
        // Accepting the key ends its journey here; passed on to QDialog, it would reject the
        // dialog without an answer.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
