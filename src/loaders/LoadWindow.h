#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class DesignLayout;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

// The firmware load window: a small modal window with the load's log, a
// progress bar and one button ("Cancel" while the load runs, "Close" once it
// has ended). 25 ms after it opened its timer starts the load sequence,
// which then runs inside the window's modal loop. While it is open, status
// lines go to its log.
class LoadWindow : public QDialog, public SingleInstance<LoadWindow> {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 500;
    static constexpr int kDesignHeight = 240;

    LoadWindow();

    // ---- controls ----
    QGroupBox* GroupBox1 = nullptr;
    QTextEdit* ActivityLog = nullptr;
    QPushButton* CloseIt = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // ---- control events ----
    bool ActivityLog_KeyDown(const QString& key);
    bool ActivityLog_MouseDown(int x, int y, bool contextualClick);
    void ActivityLog_TextChange();
    void CloseIt_Action();
    void Timer1_Action();

    // ---- window events ----
    void Event_Open();
    void Event_Close();

    // The load sequence (src/loaders/LoadSequence.cpp).
    void BeginLoad();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();

    DesignLayout* m_layout = nullptr;
    // The load sequence is running: closing the window then asks to cancel.
    bool m_loadRunning = false;
};
