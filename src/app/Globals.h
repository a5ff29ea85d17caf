#pragma once

#include <QString>
#include <QtGlobal>

// Process-wide state shared by every part of the program. Everything runs on
// the one GUI thread, so nothing here is locked.
namespace Globals {

// Device state, written by the device link.
inline QString m_FirmwareStatus;        // "Unknown", "BootLoader" or "Main"
inline double m_dwBaudRate = 0;          // rate the device answered at; 0 when none
inline double m_dwMcuVersion = 0;        // revisions times 100: 01.23 is 123
inline double m_dwSVGAVersion = 0;
inline double m_dwFPGA0Version = 0;
inline double m_dwFPGA1Version = 0;
inline double m_dwFPGA2Version = 0;
inline double m_dwFPGA3Version = 0;
inline double m_dwFPGA4Version = 0;
inline QString m_strMcuVersion;          // as shown: "01.23", "N/A", "??.??" or "--"
inline QString m_strSVGAVersion;
inline QString m_strFPGA0Version;
inline QString m_strFPGA1Version;
inline QString m_strFPGA2Version;
inline QString m_strFPGA3Version;
inline QString m_strFPGA4Version;
inline bool m_SVGAinstalled = false;

// Settings of the running program.
inline bool m_Verbose = false;
inline bool m_AdvancedMode = false;
inline QString m_FolderPath;             // ends in "/": a file's path is folder + name
inline QString m_ConfigFolderPath;
inline QString m_PortField;
inline bool m_PortCheck = false;
inline qint64 m_TabPanel = 0;

// Status log.
inline QString m_StatusMsg;
inline QString mTIMESTAMP;

// Firmware load control.
inline bool m_loadingfirmware = false;
inline bool m_UpdateStatusField = false;
inline bool m_cancelling = false;
inline bool m_sendAll = false;
inline bool m_sendNew = false;
inline qint64 m_FPGA_ix = 0;
inline QString m_strCaption;

// Working state of single parts of the program.
inline QString appHelpFolder;            // absolute path of the "Help" folder beside the program
inline QString fileToDisplay;
inline quint32 m_dwCrc32 = 0;
inline QString m_Data;
inline qint64 m_bmpTimer = 0;

// Adds a line to the status log, or drops it when it is verbose-only and
// verbose mode is off; either way the log is scrolled to its end, its paint
// asked for and pending events processed once (a verbose-only line holding
// the logs' paints).
void SetStatusText(const QString& text, bool verboseOnly);

enum class MessageDialogButton { Action, Cancel };
// Modal caution dialog with a default action button and a cancel button.
MessageDialogButton DisplayMessageDialog(const QString& message, const QString& explanation,
                                         const QString& actionCaption, const QString& cancelCaption);

// True when m_FirmwareStatus is state ("Main", "BootLoader", "Unknown"),
// letter case ignored.
bool FirmwareStatusIs(const QString& state);

// Upper-case hexadecimal, with a "0" in front of values below 16.
QString Hex2(qint64 value);

}
