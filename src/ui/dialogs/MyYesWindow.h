/*
 * Declares a question dialog that leans towards "no": opening clears the stored answer, and
 * activation and Escape both lead to the "Cancel" button.
 */
#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class DesignLayout;
class PictureBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The yes/cancel question. The answer goes to Window1::m_MyYesWindowResponse,
// true only when "Yes" closed the window.
class MyYesWindow : public QDialog, public SingleInstance<MyYesWindow> {
    Q_OBJECT
public:
    MyYesWindow();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* LabelText2 = nullptr;
    QLabel* LabelText = nullptr;
    PictureBox* Canvas1 = nullptr;
    QPushButton* YesButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void YesButton_Action();
    void CancelButton_Action();
    void Event_Open();
    void Event_Activate();

protected:
    // Overridden to catch the window's activation and call Event_Activate after QDialog has
    // handled the event.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();

    // Null until Layout creates it; CreateControls and Event_Open both use it without a check.
    DesignLayout* m_layout = nullptr;
};
