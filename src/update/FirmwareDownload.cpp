// "Copy New Files from Vantrell": list the maker's firmware folder, fetch
// what is newer than the local files with the release notes, then rescan,
// check the Q9 and compare.
#include "ui/main/Window1.h"

#include "app/BusyGuard.h"
#include "app/Globals.h"
#include "device/RadioState.h"
#include "platform/Clock.h"
#include "platform/ProgramRunner.h"
#include "platform/TextArea.h"
#include "update/CurlOutput.h"
#include "update/FirmwareItems.h"
#include "update/FirmwareServer.h"
#include "update/RevisionNumber.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <iterator>
#include <memory>

namespace {

// The items in the order they are fetched; FPGA 5 has no local file to compare.
struct DownloadRow {
    const char* prefix;
    const char* extension;
    QString Window1::*localRevision;
};

const DownloadRow kDownloadRows[] = {
    {"q9m", ".hex", &Window1::hmcuVersion},      {"q9s", ".hex", &Window1::svgaVersion},
    {"q9f00_", ".bin", &Window1::fpga0Version},  {"q9f01_", ".bin", &Window1::fpga1Version},
    {"q9f02_", ".bin", &Window1::fpga2Version},  {"q9f03_", ".bin", &Window1::fpga3Version},
    {"q9f04_", ".bin", &Window1::fpga4Version},  {"q9f05_", ".bin", nullptr},
};

const int kPollMs = 5;
// Refresh retries after the download.
const qint64 kRefreshRetries = 2;

// The output handler writes status lines, which process events, which may
// raise the output event again: that nested call leaves the output to the
// running one, so the lines keep their order.
bool g_readingOutput = false;

void scrollLogTo(QTextEdit* log, int position)
{
    TextArea::SetScrollPosition(log, TextArea::LineNumAtCharPos(log, position));
}

void status(const QString& text) { Globals::SetStatusText(text, false); }

// curl writes into a folder of its own on the same file system, so a file
// cut off halfway never stands under a firmware name and moving a whole one
// into place replaces the old file at once.
std::unique_ptr<QTemporaryDir> makeArrivalFolder(const QString& firmwareFolder)
{
    const QFileInfo folder(QDir(firmwareFolder).absolutePath());
    auto beside = std::make_unique<QTemporaryDir>(folder.absolutePath() + QStringLiteral("/.") + folder.fileName()
                                                  + QStringLiteral("-download-XXXXXX"));
    if (beside->isValid())
        return beside;
    // The folder's parent may not be ours to write (a home folder chosen as firmware folder).
    auto inside = std::make_unique<QTemporaryDir>(QDir(firmwareFolder).filePath(QStringLiteral(".download-XXXXXX")));
    if (inside->isValid())
        return inside;
    return nullptr;
}

bool moveIntoPlace(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Fetches the named files from the server into the firmware folder; false,
// with a line saying why, when any of them did not arrive.
bool fetch(Window1* window, const QString& address, const QStringList& names)
{
    const QString folder = Globals::m_FolderPath;
    const QString program = FirmwareServer::CurlProgram();
    std::unique_ptr<QTemporaryDir> arrivals = makeArrivalFolder(folder);
    if (!arrivals) {
        status(QStringLiteral("Copy from Vantrell server failed: nothing can be written to \"") + folder
               + QStringLiteral("\""));
        return false;
    }

    int exitCode = 127;
    if (!program.isEmpty()) {
        ProgramRunner* shell = window->MyShell;
        shell->setMode(ProgramRunner::Mode::Asynchronous);
        shell->Execute(program, FirmwareServer::FetchArguments(address, names), arrivals->path());
        while (shell->IsRunning()) {
            Clock::SleepMs(kPollMs);
            shell->Poll();
        }
        // Lines that came with curl's end.
        window->MyShell_DataAvailable();
        exitCode = shell->ErrorCode();
    }

    // A curl that did not end by itself may have left a file half written.
    bool moved = true;
    if (exitCode >= 0) {
        for (const QString& name : names) {
            const QString arrived = QDir(arrivals->path()).filePath(name);
            if (QFileInfo(arrived).isFile() && !moveIntoPlace(arrived, folder + name)) {
                status(QStringLiteral("Unable to put \"") + name + QStringLiteral("\" into \"") + folder
                       + u'"');
                moved = false;
            }
        }
    }
    if (exitCode != 0) {
        status(QStringLiteral("Copy from Vantrell server failed. Error: ") + QString::number(exitCode));
        return false;
    }
    return moved;
}

}

void Window1::CopyNewFilesButton_Action()
{
    if (RefuseWhileBusy())
        return;
    CopyNewFilesButton->setEnabled(false);
    Checklocalfiles();
    scrollLogTo(StatusField, TextArea::TextLength(StatusField) + 6);
    DoDownload();
}

void Window1::DoDownload()
{
    const BusyGuard::Scope busy(QStringLiteral("the firmware download"));
    CopyNewFilesButton->setEnabled(false);
    CopyNewFilesButton->repaint();
    const QString address = FirmwareServer::Address();
    status(QStringLiteral("Connecting to ") + address + QStringLiteral(". Please be patient, this takes a few seconds."));

    bGettingDIR = true;
    bConnected = false;

    int exitCode = 127;
    const QString program = FirmwareServer::CurlProgram();
    if (!program.isEmpty()) {
        MyShell->setMode(ProgramRunner::Mode::Synchronous);
        MyShell->setOutputLimit(FirmwareServer::kListingLimitBytes);
        MyShell->Execute(program, FirmwareServer::ListingArguments(address));
        MyShell->setOutputLimit(0);
        exitCode = MyShell->ErrorCode();
        if (MyShell->OutputLimitReached()) {
            status(QStringLiteral("Unable to read Vantrell server's file list: it is too long."));
            CopyNewFilesButton->setEnabled(true);
            return;
        }
        Globals::m_Data = CurlOutput::CleanListing(MyShell->Result());
    }
    if (exitCode != 0) {
        status(QStringLiteral("Unable to connect to Vantrell server. Error: ") + QString::number(exitCode));
        CopyNewFilesButton->setEnabled(true);
        return;
    }

    flnArray = Globals::m_Data.split(u'\n');
    bGettingDIR = false;
    Globals::m_Data.clear();

    QStringList names;
    for (const DownloadRow& row : kDownloadRows)
        if (cURLGetNewVersion(flnArray, QString::fromLatin1(row.prefix), QString::fromLatin1(row.extension)))
            names << strFileName;

    if (!names.isEmpty()) {
        names << FirmwareServer::kNotesName;
        // The count includes the release notes.
        if (fetch(this, address, names))
            status(QStringLiteral("Copied ") + QString::number(names.size()) + QStringLiteral(" files from Vantrell."));
    } else {
        if (!QFileInfo::exists(Globals::m_FolderPath + FirmwareServer::kNotesName))
            fetch(this, address, {FirmwareServer::kNotesName});
        status(QStringLiteral("Your folder has the most recent Q9 firmware files from Vantrell."));
    }

    Checklocalfiles();

    const bool read = RadioState::Refresh(kRefreshRetries);
    if (Globals::FirmwareStatusIs(QStringLiteral("Unknown")))
        status(QStringLiteral("Q9 is not responding."));
    else if (Globals::FirmwareStatusIs(QStringLiteral("Bootloader")))
        status(QStringLiteral("Q9 boot loader is waiting for firmware load."));

    const QString installed[] = {Globals::m_strMcuVersion,   Globals::m_strSVGAVersion, Globals::m_strFPGA0Version,
                                 Globals::m_strFPGA1Version, Globals::m_strFPGA2Version, Globals::m_strFPGA3Version,
                                 Globals::m_strFPGA4Version};
    for (std::size_t i = 0; i < std::size(kFirmwareItems); ++i)
        (this->*kFirmwareItems[i].installedLabel)->setText(read ? installed[i] : QStringLiteral("--"));
    if (read) {
        SetAdvancedControls(Globals::m_AdvancedMode);
        CheckNewVersion();
    }
    CopyNewFilesButton->setEnabled(true);
    status(QStringLiteral("Ready"));
}

bool Window1::cURLGetNewVersion(const QStringList& listing, const QString& prefix, const QString& extension)
{
    QString digits;
    const qsizetype index = CurlOutput::NewestListed(listing, prefix, extension, &digits);
    if (index < 0)
        return false;
    double local = 0;
    for (const DownloadRow& row : kDownloadRows)
        if (row.localRevision && prefix.compare(QLatin1String(row.prefix), Qt::CaseInsensitive) == 0)
            local = RevisionNumber::Value(this->*row.localRevision);
    if (RevisionNumber::Value(digits) <= local)
        return false;
    strFileName = listing.at(index).trimmed();
    return true;
}

void Window1::MyShell_DataAvailable()
{
    if (g_readingOutput)
        return;
    g_readingOutput = true;
    QString arrived = MyShell->ReadAll();
    for (;;) {
        for (const QString& field : CurlOutput::TakeLines(Globals::m_Data, arrived, bGettingDIR)) {
            const QString line = field.trimmed();
            if (line.isEmpty())
                continue;
            if (!CurlOutput::IsProgressLine(line))
                Globals::SetStatusText(line, true);
            // Looked for in every line: curl 7 ends its connection line with "(#0)".
            if (CurlOutput::IsConnectedLine(line) && !bConnected) {
                status(QStringLiteral("Connected to Vantrell server."));
                status(QStringLiteral("Copying files to \"") + Globals::m_FolderPath + u'"');
                bConnected = true;
            }
            if (const std::optional<QString> name = CurlOutput::BinaryModeName(line))
                status(QStringLiteral("Copied \"") + *name + QStringLiteral("\" from Vantrell"));
        }
        scrollLogTo(StatusField, TextArea::TextLength(StatusField));
        // A synchronous run hands over its whole output every time.
        if (MyShell->mode() != ProgramRunner::Mode::Asynchronous)
            break;
        arrived = MyShell->ReadAll();
        if (arrived.isEmpty())
            break;
    }
    g_readingOutput = false;
}
