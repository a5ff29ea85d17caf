#pragma once

#include "platform/SingleInstance.h"

#include <QWidget>

class DesignLayout;
class ProgressWheel;
class QPushButton;
class QTextEdit;

// Shows a document of the help folder, named by Globals::fileToDisplay,
// read-only. A document that cannot be read is reported and the viewer
// closes itself.
class LicenseView : public QWidget, public SingleInstance<LicenseView> {
    Q_OBJECT
public:
    LicenseView();

    QTextEdit* TextArea1 = nullptr;
    ProgressWheel* ProgressWheel1 = nullptr;
    QPushButton* PushButton1 = nullptr;

    void PushButton1_Action();
    void Event_Open();

    DesignLayout* designLayout() const { return m_layout; }

private:
    void Layout();
    void CreateControls();

    DesignLayout* m_layout = nullptr;
};
