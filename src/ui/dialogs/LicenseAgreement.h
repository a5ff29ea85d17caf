#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class DesignLayout;
class ProgressWheel;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

// The user agreement shown on the first run: "Yes" accepts, "No" declines.
// The answer goes to Window1::m_Agree. An unreadable agreement is reported
// and ends the program.
class LicenseAgreement : public QDialog, public SingleInstance<LicenseAgreement> {
    Q_OBJECT
public:
    LicenseAgreement();

    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QPushButton* BevelButton1 = nullptr;
    QPushButton* BevelButton2 = nullptr;
    QTextEdit* TextArea1 = nullptr;
    ProgressWheel* ProgressWheel1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Set when "License.rtf" cannot be loaded.
    bool kill = false;

    void BevelButton1_Action();
    void BevelButton2_Action();
    void Timer1_Action();
    void Event_Open();

    DesignLayout* designLayout() const { return m_layout; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void CreateControls();

    DesignLayout* m_layout = nullptr;
};
