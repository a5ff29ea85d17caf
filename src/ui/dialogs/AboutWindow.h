#pragma once

#include "platform/SingleInstance.h"

#include <QWidget>

class DesignLayout;
class PictureBox;
class QGroupBox;
class QLabel;
class QPushButton;

// Names the program and its version; opens the user agreement in the
// document viewer. A click on its background closes it.
class AboutWindow : public QWidget, public SingleInstance<AboutWindow> {
    Q_OBJECT
public:
    AboutWindow();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* StaticText2 = nullptr;
    PictureBox* Canvas1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;

    void StaticText2_Open();
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_MouseUp();
    bool Event_MouseDown();
    void Event_Open();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Layout();
    void CreateControls();

    DesignLayout* m_layout = nullptr;
    // The release closes the window only after a press the window took.
    bool m_pressAccepted = false;
};
