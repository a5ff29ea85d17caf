/*
 * Keeps the controls public, so that outside code can set the message text, while the two building
 * steps stay private to the constructor.
 */
#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class PictureBox;
class QLabel;
class QPushButton;

// The program's one-button message window: icon, bold message, "OK".
class MyMsgBoxWin : public QDialog, public SingleInstance<MyMsgBoxWin> {
    Q_OBJECT
public:
    MyMsgBoxWin();

    PictureBox* Canvas1 = nullptr;
    QLabel* MyMsgBoxText = nullptr;
    QPushButton* PushButton1 = nullptr;

    void PushButton1_Action();
    void Event_Open();

private:
    void Layout();
    void CreateControls();
};
