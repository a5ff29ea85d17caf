#include "config/SaveRestoreQ9Config.h"

#include "app/FileTypes1.h"
#include "app/Globals.h"
#include "config/ConfigProgress.h"
#include "config/ProgressWin.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QTextEdit>

namespace SaveRestoreQ9Config {

namespace {

const QString kNameEnding = QStringLiteral("Q9Config");

// The pass stopped at a CRC line, which has shown its own message.
bool g_crcLineFailed = false;

bool isMainFirmware()
{
    return Globals::FirmwareStatusIs(QStringLiteral("Main"));
}

QString chooseRestoreFile()
{
    QFileDialog dialog(Window1::instance(), QStringLiteral("Select Q9Config file"), Globals::m_ConfigFolderPath);
    // Qt's own dialog: the desktop's may be out of process and cannot be driven.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileTypes1::DialogFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString hex(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

// Written as it stands, such a line would send bytes the file does not
// hold, or leave out some that it does.
void showRefusedLine()
{
    ConfigProgress::Message(QStringLiteral("The configuration file holds a data line that cannot be restored:\n")
                            + m_strRefusedLine.left(80)
                            + QStringLiteral("\n\nCannot restore Q9 from this configuration file."));
}

ProgressWin* progress()
{
    // The user may have closed a window left open by an earlier verbose run.
    return ProgressWin::instance();
}

// A write the Q9 refused or left unanswered ends the restore there: the
// memory holds part old, part new configuration until it is restored again.
void reportFailedWrite(const QString& reply, int page, int offset)
{
    const QString what = reply.isEmpty() ? QStringLiteral("The Q9 did not answer the write of page %1, offset %2.")
                                         : QStringLiteral("The Q9 refused the write of page %1, offset %2.");
    const QString line = what.arg(page).arg(offset);
    const QString advice = QStringLiteral("Please restore the configuration again.");
    progress()->SetActivityLog(line);
    progress()->SetActivityLog(advice);
    Globals::SetStatusText(line + u' ' + advice, false);
    // Without verbose logging the progress window closes and the status log
    // may sit on a page not in front: the user must see it.
    ConfigProgress::Message(line + QStringLiteral("\n\n") + advice);
}

bool writeImage()
{
    SerialPort& port = *Window1::instance()->Serial1;
    for (int page = 0; page < kPageCount; ++page) {
        int offset = 0;
        for (int remaining = m_maxOffset[page]; remaining > 0;) {
            const int count = std::min(remaining, kBlockSize);
            remaining -= count;
            const QString command = FormatEWCommand(quint8(page), quint8(offset), quint8(count), &m_bytearray[page][offset]);
            ConfigProgress::TraceSend(command);
            const double start = Clock::Microseconds();
            const QString reply = SendCommandGetResponse(port, command);
            ConfigProgress::TraceResponse(reply, start);
            if (reply.isEmpty() || IsRefusal(reply)) {
                reportFailedWrite(reply, page, offset);
                return false;
            }
            offset += count;
            QProgressBar* bar = progress()->ProgressBar1;
            bar->setValue(bar->value() + count);
            // Painted by the next exchange's wait, while the line carries the
            // command, not between the answer and the next command.
            bar->update();
        }
    }
    QProgressBar* bar = progress()->ProgressBar1;
    bar->setMaximum(0);
    progress()->SetActivityLog(QStringLiteral("Waiting 20 seconds while Resetting MCU"));
    bar->repaint();
    progress()->ActivityLog->repaint();
    Window1::instance()->repaint();
    progress()->repaint();
    ResetMcu(port);
    Clock::DoEvents(kRestartWaitMs);
    port.flush();
    return true;
}

}

bool RestoreData(bool write)
{
    BeginPass();
    g_crcLineFailed = false;
    bool result = true;
    while (GetLine()) {
        if (IsCrc32()) {
            result = DoCrcLine();
            if (!result) {
                g_crcLineFailed = true;
                if (m_fCrcLineFound) {
                    ConfigProgress::Message(QStringLiteral("CRC compare failure, expected 0x") + hex(m_dwStoredCrc)
                                            + QStringLiteral(", computed 0x") + hex(~Globals::m_dwCrc32));
                    ConfigProgress::Message(QStringLiteral("The configuration file has been modified since it\n"
                                                           "was written. Cannot restore Q9 from a modified \n"
                                                           "configuration file."));
                } else {
                    ConfigProgress::Message(QStringLiteral("The configuration file is incomplete.\n"
                                                           "Cannot restore Q9 from an incomplete \n"
                                                           "configuration file."));
                }
                break;
            }
        } else if (IsMem()) {
            m_fCrcVerified = false;
            result = DoMemLine(write);
        }
    }
    if (!write || !result)
        return result;
    return writeImage();
}

bool Restore()
{
    Window1* main = Window1::instance();
    main->Serial1->flush();

    const QString path = chooseRestoreFile();
    if (path.isEmpty())
        return false;
    const QFileInfo chosen(path);
    Globals::m_ConfigFolderPath = chosen.absolutePath();
    if (chosen.fileName().right(kNameEnding.size()).compare(kNameEnding, Qt::CaseInsensitive) != 0) {
        ConfigProgress::Message(QStringLiteral("This is not a valid Q9Config file!\nRestore canceled."));
        return false;
    }

    // Read once: the check and the write work on the same bytes, so a file
    // changed in between is never written unchecked.
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened) {
        SetInstream(file.readAll());
        file.close();
    }

    bool restored = false;
    if (isMainFirmware() && opened) {
        Globals::SetStatusText(QStringLiteral("Verifying configuration file"), true);
        ConfigProgress::Begin(QStringLiteral("Verifying configuration file"), QStringLiteral("Restoring Configuration"));
        const bool passed = RestoreData(false);
        if (!passed) {
            if (!g_crcLineFailed && !m_strRefusedLine.isEmpty())
                showRefusedLine();
        } else {
            if (!m_fCrcLineFound) {
                ConfigProgress::Message(QStringLiteral("The configuration file is incomplete.\n\n"
                                                       "Cannot restore Q9 from an incomplete configuration file."));
            } else if (!m_fCrcVerified) {
                ConfigProgress::Message(QStringLiteral("The configuration file has been modified since it was written.\n\n"
                                                       "Cannot restore Q9 from a modified configuration file."));
            } else if (!m_strRefusedLine.isEmpty()) {
                showRefusedLine();
            } else {
                Globals::SetStatusText(QStringLiteral("Restoring configuration"), false);
                progress()->ProgressBar1->setValue(0);
                progress()->SetActivityLog(QStringLiteral("Restoring configuration"));
                progress()->ActivityLog->repaint();
                progress()->ProgressBar1->setMaximum(kMemorySize);
                progress()->repaint();
                restored = RestoreData(true);
            }
        }
    }
    Globals::SetStatusText(restored ? QStringLiteral("Configuration was restored")
                                    : QStringLiteral("Configuration was not restored"),
                           false);
    ConfigProgress::End();
    return restored;
}

}
