#pragma once

#include "app/StatusWindows.h"
#include "platform/DesignLayout.h"
#include "platform/SingleInstance.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QVector>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class PictureBox;
class ProgramRunner;
class SerialPort;
class TabPanel;

// The main window: the hub of the program. One instance, reached from
// everywhere as Window1::instance().
class Window1 : public QMainWindow, public SingleInstance<Window1>, public StatusWindows::Log {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 580;
    static constexpr int kMinWidth = 600;
    static constexpr int kMinHeight = 570;

    Window1();
    ~Window1() override;

    // ---- properties ----
    QString hmcuVersion;
    qint64 m_Port = 0;
    bool m_Agree = false;
    bool newMCUavailable = false;
    bool mStartup = true;
    QStringList mCommandMacroButtonText;
    QStringList mCommandMacroCommandText;
    bool bPortFieldChange = false;
    QString svgaVersion;
    QString fpga0Version;
    QString fpga1Version;
    QString fpga2Version;
    QString fpga3Version;
    QString fpga4Version;
    bool newSVGAavailable = false;
    bool newFPGA0available = false;
    bool newFPGA1available = false;
    bool newFPGA2available = false;
    bool newFPGA3available = false;
    bool newFPGA4available = false;
    QStringList flnArray;
    bool bGettingDIR = false;
    bool bConnected = false;
    QString strFileName;
    bool m_MyYesWindowResponse = false;
    QString m_PortName;

    // ---- controls, in creation order (Window1Controls.cpp) ----
    TabPanel* TabPanel1 = nullptr;
    // CONTROLS-BEGIN
    // Port page
    QLabel* StaticText18 = nullptr;
    QComboBox* SerialPortMenu = nullptr;
    QCheckBox* PortCheck = nullptr;
    QLineEdit* PortField = nullptr;
    // Firmware page
    QLabel* StaticText1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* FolderPath = nullptr;
    QLabel* StaticText21 = nullptr;
    QPushButton* DefaultButton = nullptr;
    QPushButton* BrowseButton = nullptr;
    QLabel* StaticText22 = nullptr;
    QGroupBox* CheckNewFilesGroup = nullptr;
    QPushButton* GetRevButton = nullptr;
    QPushButton* CopyNewFilesButton = nullptr;
    QLabel* SerialNumberText = nullptr;
    QGroupBox* DownloadGroup = nullptr;
    QLabel* StaticText5 = nullptr;
    QLabel* StaticText6 = nullptr;
    QLabel* MCUinstalledText = nullptr;
    QLabel* MCUavailableText = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* SVGAavailableText = nullptr;
    QLabel* SVGAinstalledText = nullptr;
    QLabel* StaticText25 = nullptr;
    QLabel* FPGA0availableText = nullptr;
    QLabel* FPGA0installedText = nullptr;
    QLabel* StaticText26 = nullptr;
    QLabel* FPGA1availableText = nullptr;
    QLabel* FPGA1installedText = nullptr;
    QLabel* StaticText27 = nullptr;
    QLabel* FPGA2availableText = nullptr;
    QLabel* FPGA2installedText = nullptr;
    QLabel* StaticText28 = nullptr;
    QLabel* StaticText281 = nullptr;
    QLabel* FPGA3installedText = nullptr;
    QLabel* FPGA3availableText = nullptr;
    QLabel* StaticText282 = nullptr;
    QLabel* FPGA4installedText = nullptr;
    QLabel* FPGA4availableText = nullptr;
    QLabel* SVGAText = nullptr;
    QCheckBox* SVGAcheck = nullptr;
    QLabel* MCUText = nullptr;
    QCheckBox* MCUcheck = nullptr;
    QCheckBox* FPGA0check = nullptr;
    QLabel* FPGA0Text = nullptr;
    QCheckBox* FPGA1check = nullptr;
    QLabel* FPGA1Text = nullptr;
    QCheckBox* FPGA2check = nullptr;
    QCheckBox* FPGA3check = nullptr;
    QCheckBox* FPGA4check = nullptr;
    QLabel* LoadText = nullptr;
    QLabel* FPGA2Text = nullptr;
    QLabel* FPGA3Text = nullptr;
    QLabel* FPGA4Text = nullptr;
    QPushButton* SendQ9Button = nullptr;
    QPushButton* SendQ9AllButton = nullptr;
    QLabel* StaticText23 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTextEdit* StatusField = nullptr;
    // Command Tester page
    QGroupBox* GroupBox3 = nullptr;
    static constexpr int kCommandMacroButtonCount = 15;
    QPushButton* CommandMacroButton(int index) const;
    QLabel* StaticText19 = nullptr;
    QTextEdit* TesterTermField = nullptr;
    QLineEdit* TesterField = nullptr;
    // Capture Image page
    QLabel* StaticText24 = nullptr;
    static constexpr int kImageTimeEstimateCount = 4;
    QLabel* imageTimeEstimate(int index) const;
    QLabel* bytesReadLabel = nullptr;
    QLabel* bytesReadText = nullptr;
    QProgressBar* imageBytesReadProgress = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    PictureBox* pictureBox = nullptr;
    // Port page buttons
    QPushButton* RefreshPortButton = nullptr;
    QPushButton* TestCommunicationsButton = nullptr;
    // Command Tester and Capture Image buttons
    QPushButton* EditMacrosButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* CaptureImageButton = nullptr;
    // Configuration page
    QPushButton* SaveConfigButton = nullptr;
    QPushButton* RestoreConfigButton = nullptr;
    // CONTROLS-END

    // ---- non-visual members ----
    QTimer* Timer1 = nullptr;
    QTimer* killTimer = nullptr;
    ProgramRunner* MyShell = nullptr;
    SerialPort* Serial1 = nullptr;

    // Window coordinates and locks of every control.
    DesignLayout* designLayout() const { return m_layout; }

    // ---- menu items of the shared menu bar, found by name ----
    QAction* HelpMenu() const;
    QAction* BrowserHelp() const;
    QAction* UntitledSeparator() const;
    QAction* HelpAboutQ9Util() const;
    QAction* HelpReleaseNotes() const;
    QAction* HelpQ9UtilHelp() const;
    QAction* ViewMenu() const;
    QAction* ViewTraceMenu() const;
    QAction* ViewAdvancedMode() const;
    QAction* FileMenu() const;
    QAction* FileSaveAs() const;
    QAction* FileQuit() const;

    // ---- window events ----
    // Start-up (src/ui/main/Window1Startup.cpp) and saved settings (Window1Settings.cpp).
    void Event_Open();
    void Event_Close();
    void killTimer_Action();
    void MCUcheck_Close();
    void SVGAcheck_Close();
    void FPGA0check_Close();
    void FPGA1check_Close();
    void FPGA2check_Close();
    void FPGA3check_Close();
    void FPGA4check_Close();
    bool Event_KeyDown(const QString& key);
    void Event_EnableMenuItems();

    // ---- menu handlers (src/ui/main/Window1Menus.cpp) ----
    bool _HelpAboutQ9Util_Action();
    bool _HelpReleaseNotes_Action();
    bool _HelpQ9UtilHelp_Action();
    bool _ViewTraceMenu_Action();
    bool _ViewAdvancedMode_Action();
    bool _BrowserHelp_Action();

    // ---- status log ----
    void UpdateTimeStamp() override;
    void SetStatus() override;
    QTextEdit* statusLog() const override { return StatusField; }
    void StatusField_TextChange();
    bool StatusField_MouseDown(int x, int y, bool contextualClick);
    bool StatusField_KeyDown(const QString& key);

    // ---- Open nudges of the tester and capture pages ----
    void StaticText19_Open();
    void TesterField_Open();
    void GroupBox4_Open();
    void pictureBox_Open();

    // ---- page switch (src/ui/main/Window1Tabs.cpp) ----
    void TabPanel1_Change();

    // ---- port selection (src/device/PortSelection.cpp) ----
    void SerialPortMenu_Open();
    void SerialPortMenu_Change();
    void SerialPortMenu_Close();
    void PortCheck_Action();
    void PortCheck_Open();
    void PortField_Open();
    void PortField_TextChange();
    void PortField_LostFocus();
    void RefreshPortButton_Action();

    // ---- device test and version check (src/device/DeviceCheck.cpp) ----
    void TestCommunicationsButton_Action();
    bool CheckQ9Version();

    // ---- advanced mode and item choice (src/ui/main/Window1Items.cpp) ----
    void SetAdvancedControls(bool advanced);
    void SVGAcheck_Action();
    void MCUcheck_Action();
    void FPGA0check_Action();
    void FPGA1check_Action();
    void FPGA2check_Action();
    void FPGA3check_Action();
    void FPGA4check_Action();

    // ---- firmware folder (src/update/) ----
    void Checklocalfiles();
    QString GetNewestVersion(const QString& prefix, const QStringList& fileNames, qint64& index,
                             const QString& extension);
    void CheckNewVersion();
    bool ShowReleaseNotes();
    // Choosing the firmware folder (src/update/FolderChoice.cpp).
    bool FolderPath_KeyDown(const QString& key);
    void DefaultButton_Action();
    void BrowseButton_Action();
    void GetRevButton_Action();
    void CheckFolderPath();

    // ---- configuration save and restore (src/config/ConfigButtons.cpp) ----
    void SaveConfigButton_Action();
    void RestoreConfigButton_Action();
    // ---- starting a firmware load (src/loaders/FirmwareLoadStart.cpp) ----
    void SendQ9Button_Action();
    void SendQ9AllButton_Action();
    // Shows the load window modally; true once it has closed.
    bool LoadFirmware();
    // ---- firmware download (src/update/FirmwareDownload.cpp) ----
    void CopyNewFilesButton_Action();
    void DoDownload();
    bool cURLGetNewVersion(const QStringList& listing, const QString& prefix, const QString& extension);
    void MyShell_DataAvailable();

    // ---- message window ----
    void MyMsgBox(const QString& message);

    // ---- command tester, macros and screen capture (src/tester/) ----
    // Terminal (CommandTester.cpp); the data-arrival handler decides who gets arriving data.
    bool TesterField_KeyDown(const QString& key);
    void Serial1_DataAvailable();
    bool TesterTermField_MouseDown(int x, int y, bool contextualClick);
    bool TesterTermField_KeyDown(const QString& key);
    void ClearButton_Action();
    void BindTesterFieldEvents();
    void BindTesterTermFieldEvents();
    // Macros (CommandMacros.cpp).
    void CommandMacroButton_Action(QPushButton* pressed);
    void ProcessCommandMacro(qint64 index);
    void EditMacrosButton_Action();
    // Brings both macro arrays to 15 entries with the defaults ("Macro 1", empty
    // command), keeping what they hold.
    void FillMissingMacros();
    // Screen capture (ScreenCapture.cpp).
    void CaptureImageButton_Action();
    void Timer1_Action();
    bool _FileSaveAs_Action();

    // True, with a beep and a log line, while another long task runs
    // (BusyGuard), start-up included: the start of every exchange with the Q9
    // or the server asks, and every change of the port.
    bool RefuseWhileBusy();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    // Runs the handler bound to an item's name, when the main window is the one in front.
    void bindMenuHandler(const QString& itemName, bool (Window1::*handler)());
    void runMenuHandler(const QString& itemName);
    QAction* menuItem(const QString& name) const;
    // Binds the activity log's events; runs right after the log is created.
    void BindStatusFieldEvents();
    // Run the Open and Close handlers of the controls that have one.
    void OpenControls();
    void CloseControls();
    // Fills the "Installed in Q9" column and the configuration buttons after a device check.
    void showInstalledRevisions(bool read, const QString& unreadText);
    void showMainTitle();
    // The seven Load boxes, MCU first; one rule for all their Action handlers.
    QVector<QCheckBox*> itemChecks() const;
    void itemCheckChanged(QCheckBox* box);
    // The settings key of Load box i ("MCUChecked", ...), in itemChecks() order.
    static QString itemCheckKey(int index);
    void itemCheckClose(int index);
    // The window's geometry as the settings hold it: the content area below the menu bar.
    int leftEdge() const;
    int topEdge() const;
    void setLeftEdge(int left);
    void setTopEdge(int top);
    void setEdges(const QPoint& leftTop);
    int contentWidth() const;
    int contentHeight() const;
    void setContentWidth(int width);
    void setContentHeight(int height);
    int menuBarHeight() const;

    QWidget* m_content = nullptr;
    bool m_closeWaiting = false;
    // Set once start-up has run to its end (or the agreement was declined):
    // from then on a close writes the settings.
    bool m_startupFinished = false;
    QHash<QString, bool (Window1::*)()> m_menuHandlers;
    DesignLayout* m_layout = nullptr;
    // The port menu's row as last taken, to put back a choice refused while busy.
    int m_portMenuRow = -1;

    std::array<QPushButton*, kCommandMacroButtonCount> m_CommandMacroButton{};
    std::array<QLabel*, kImageTimeEstimateCount> m_imageTimeEstimate{};
};
