#pragma once

#include "platform/SingleInstance.h"

#include <QWidget>

class QGroupBox;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The small window in which the configuration save and restore show their
// log and progress. It decides nothing: its callers fill it and close it, or
// leave it open with "Close" enabled after a verbose run.
class ProgressWin : public QWidget, public SingleInstance<ProgressWin> {
    Q_OBJECT
public:
    ProgressWin();

    QGroupBox* GroupBox1 = nullptr;
    QTextEdit* ActivityLog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* CloseIt = nullptr;

    bool ActivityLog_KeyDown(const QString& key);
    bool ActivityLog_MouseDown(int x, int y, bool contextualClick);
    void ActivityLog_TextChange();
    void CloseIt_Action();
    void Event_Open();

    // Appends a line and shows it at once, though the caller keeps the GUI
    // thread busy.
    void SetActivityLog(const QString& text);

private:
    void Layout();
    void CreateControls();
};
