// The FPGA load: the image file, whole, through the MCU's FPGA pass-through
// in numbered 531-byte blocks, then the final block and the read-back.
#include "loaders/FPGALoader.h"

#include "app/Globals.h"
#include "device/RadioState.h"
#include "loaders/FpgaImageFile.h"
#include "loaders/LoadBlock.h"
#include "loaders/LoadWindow.h"
#include "loaders/LoaderSteps.h"
#include "loaders/MCULoader.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "update/FirmwareItems.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace FPGALoader {

namespace {

constexpr int kDataOffset = 2;
constexpr qint64 kEntryTicks = 600;
constexpr int kEntrySends = 6;
constexpr int kEntryPauseMs = 250;
constexpr int kBeforeFinalBlockMs = 500;
constexpr int kLeavePassThroughMs = 15000;
constexpr int kAfterLoadMs = 5000;
constexpr qint64 kAfterLoadRetries = 10;
// FPGA n is row 2 + n of the version table.

const QString kAnswerMark = QStringLiteral("D");

struct Revision {
    double* number;
    QString* text;
};
// Row n must belong to FPGA n, and there must be kFpgaCount rows: one left out would hold null
// pointers, which Load2 dereferences.
const Revision kRevisions[kFpgaCount] = {
    {&Globals::m_dwFPGA0Version, &Globals::m_strFPGA0Version},
    {&Globals::m_dwFPGA1Version, &Globals::m_strFPGA1Version},
    {&Globals::m_dwFPGA2Version, &Globals::m_strFPGA2Version},
    {&Globals::m_dwFPGA3Version, &Globals::m_strFPGA3Version},
    {&Globals::m_dwFPGA4Version, &Globals::m_strFPGA4Version},
};

// The FPGA number forced into 0 to kFpgaCount - 1, so that no table is read out of range: with
// five FPGAs, 7 becomes 4 and -1 becomes 0.
int index()
{
    return int(std::clamp<qint64>(Globals::m_FPGA_ix, 0, kFpgaCount - 1));
}

const FirmwareItem& item()
{
    return kFirmwareItems[kFirstFpgaRow + index()];
}

QLabel* installedLabel()
{
    return Window1::instance()->*item().installedLabel;
}

QString caption()
{
    return Globals::m_strCaption;
}

}

// Runs Verify, then Load2 on the bytes that Verify left in MCULoader::m_image. The image is
// released on both ways out, but not before Load2 has finished with it.
bool Load()
{
    Globals::m_strCaption = QStringLiteral("FPGA ") + QString::number(Globals::m_FPGA_ix);
    LoaderSteps::WriteHeader(QStringLiteral("Starting FPGA firmware load"));
    const bool known = Globals::m_FPGA_ix >= 0 && Globals::m_FPGA_ix < kFpgaCount;
    // An unknown number gives an empty name, which Verify refuses before anything is sent; the
    // clamped row alone would load another FPGA's file.
    const QString name = known ? *item().fileName : QString();
    if (!Verify(name)) {
        MCULoader::ReleaseImage();
        return false;
    }
    LoadWindow::instance()->ProgressBar1->setValue(0);
    const bool loaded = Load2(name);
    MCULoader::ReleaseImage();
    if (!loaded)
        LoaderSteps::ProgrammingFailed(caption() + QStringLiteral(" programming failed."), QStringLiteral("\n\n"));
    return loaded;
}

// Leaves the length in m_dwHighLoadAddress, on which ComposeBlock bases its block sizes. Folder
// and name are joined as they are, so m_FolderPath has to end with its separator.
bool Verify(const QString& name)
{
    if (name.isEmpty() || !QFileInfo(Globals::m_FolderPath + name).isFile())
        return false;
    // No image longer than the block numbers count is read.
    bool ok = false;
    if (MCULoader::ReadImage(Globals::m_FolderPath + name, FpgaImageFile::kMaxLength)) {
        const qint64 length = MCULoader::m_image.bytes().size();
        m_dwHighLoadAddress = quint32(length);
        ok = FpgaImageFile::HeaderMatches(MCULoader::m_image.bytes(), length, Globals::m_FPGA_ix);
    }
    const QString file = QStringLiteral(" firmware file \"") + name + u'"';
    if (ok)
        Globals::SetStatusText(caption() + file + QStringLiteral(" verified"), false);
    else
        Globals::SetStatusText(QStringLiteral("Verification of ") + caption() + file + QStringLiteral(" failed"), false);
    return ok;
}

bool Load2(const QString& name)
{
    m_dwBlockCurrent = 0;
    MCULoader::m_dwErrorCode = 0;
    // Stays true when the sending of blocks is cancelled, because Load takes false as failed
    // programming.
    bool result = true;

    // The bytes the check read, not the file: it may have changed since.
    MCULoader::bs = MCULoader::m_image.reader();
    if (!EnterDownloadMode()) {
        result = false;
    } else {
        LoadWindow::instance()->ProgressBar1->setMaximum(int(m_dwHighLoadAddress));
        installedLabel()->setText(QStringLiteral("Loading"));
        Globals::SetStatusText(QStringLiteral("Sending firmware file \"") + name + QStringLiteral("\" to ") + caption(),
                               false);
        const bool cancelled = LoaderSteps::SendBlocks(
            ComposeBlock, [] { return qint64(MCULoader::m_dwLoadAddress); }, [] { ++m_dwBlockCurrent; });
        if (!cancelled) {
            // After a failed block the final block is withheld, yet the waits and the revision
            // check still run and decide the result.
            if (MCULoader::m_dwErrorCode == 0)
                ComposePostLoadReset();
            LoaderSteps::EndProgress();
            // The seconds are written out in the text, so a change of kLeavePassThroughMs has to
            // be made here too.
            Globals::SetStatusText(QStringLiteral("Waiting 15 seconds for Q9 to leave passthru"), false);
            Clock::DoEvents(kLeavePassThroughMs);
            // Has to come before CheckRevision, which is given the revision held in Globals and
            // whether this refresh succeeded.
            const bool refreshed = RadioState::Refresh(kAfterLoadRetries);
            Globals::SetStatusText(QStringLiteral("Waiting 5 seconds after FPGA load"), false);
            Clock::DoEvents(kAfterLoadMs);
            const Revision& revision = kRevisions[index()];
            result = LoaderSteps::CheckRevision(
                {QStringLiteral("Loaded ") + caption() + QStringLiteral(" firmware revision"),
                 caption() + QStringLiteral(" responded with revision "),
                 caption() + QStringLiteral(" firmware load is complete"),
                 caption() + QStringLiteral(" verification failed. Reload ") + caption() + QStringLiteral(" firmware.")},
                Window1::instance()->*item().availableLabel, *revision.number, *revision.text, refreshed);
        }
    }
    if (Globals::m_cancelling) {
        Globals::m_cancelling = false;
        LoaderSteps::ReportCancelled(caption() + QStringLiteral(" firmware load was cancelled."));
    }
    installedLabel()->setText(*kRevisions[index()].text);
    installedLabel()->repaint();
    return result;
}

// Sends the command up to six times, each time waiting for an answer that holds the letter D in
// either case. False means cancelled or never answered so.
bool EnterDownloadMode()
{
    SerialPort* port = LoaderSteps::Port();
    for (int sends = 1;; ++sends) {
        LoaderSteps::TraceCommand(QStringLiteral("#LDF;"));
        port->flush();
        // What arrived earlier is read and dropped, so that an old D cannot pass for the answer to
        // this send.
        port->readAllBytes();
        port->write(QStringLiteral("#LDF;"));
        const qint64 sentAt = Clock::Ticks();
        const double sentAtUs = Clock::Microseconds();
        do {
            LoaderSteps::Poll();
            MCULoader::tcResponse = port->readAll();
        } while (!MCULoader::tcResponse.contains(kAnswerMark, Qt::CaseInsensitive)
                 && Clock::Ticks() - sentAt <= kEntryTicks);
        // Tested once the wait is over and before the answer, so a cancel wins even over a D that
        // has just arrived.
        if (Globals::m_cancelling)
            return false;
        LoaderSteps::TraceAnswer(MCULoader::tcResponse, sentAtUs, QStringLiteral("   "));
        if (MCULoader::tcResponse.contains(kAnswerMark, Qt::CaseInsensitive))
            return true;
        if (sends == kEntrySends) {
            Globals::SetStatusText(caption() + QStringLiteral(" Bootstrap Loader did not echo \"D\""), false);
            Globals::SetStatusText(QStringLiteral("Remove power and retry firmware load"), false);
            return false;
        }
        Clock::DoEvents(kEntryPauseMs);
    }
}

// Builds and sends block m_dwBlockCurrent. False means either that the image is used up, with
// m_dwErrorCode left alone, or that a read or write failed, with the code set; Load2 tells the two
// apart by it.
bool ComposeBlock()
{
    // Zeroed because the file's bytes do not fill it: they take at most bytes 2 to 513, bytes 514
    // to 529 stay 0 and byte 530 is the checksum.
    std::array<quint8, LoadBlock::kFpgaLength> block{};
    if (MCULoader::bs.atEnd())
        return false;
    // Low byte first: block 300 (0x012C) starts with 2C 01.
    block[0] = quint8(m_dwBlockCurrent);
    block[1] = quint8(m_dwBlockCurrent >> 8);
    MCULoader::m_dwLoadAddress = quint32(m_dwBlockCurrent) * FpgaImageFile::kBytesPerBlock;
    // The last block may be short: in a 1552-byte file, block 3 starts at 1536 and takes the
    // remaining 16 bytes. The reader goes on from where it stopped, not from this address, so the
    // counter must rise by one per block.
    const qint64 count = std::clamp<qint64>(qint64(m_dwHighLoadAddress) - MCULoader::m_dwLoadAddress, 0,
                                            FpgaImageFile::kBytesPerBlock);
    // Never more than the tested length.
    if (count == 0
        || MCULoader::bs.read(reinterpret_cast<char*>(block.data() + kDataOffset), count) != count) {
        Globals::SetStatusText(caption() + QStringLiteral(" Block ") + QString::number(m_dwBlockCurrent)
                                   + QStringLiteral(" read failed"),
                               false);
        MCULoader::m_dwErrorCode = MCULoader::kBlockNotAccepted;
        return false;
    }
    block[LoadBlock::kFpgaLength - 1] = LoadBlock::Checksum(block.data(), LoadBlock::kFpgaLength - 1);
    if (WriteBlockToRadio(block.data(), LoadBlock::kFpgaLength, LoadBlock::kDataAnswers))
        return true;
    Globals::SetStatusText(caption() + QStringLiteral(" Block ") + QString::number(m_dwBlockCurrent)
                               + QStringLiteral(" write failed"),
                           false);
    MCULoader::m_dwErrorCode = MCULoader::kBlockNotAccepted;
    return false;
}

// Sends the closing block, numbered FFFF and without data. No data block gets that number, since
// kMaxLength ends the data at block FFFE. A failure here only writes a status line.
void ComposePostLoadReset()
{
    std::array<quint8, LoadBlock::kFpgaLength> block{};
    block[0] = 0xFF;
    block[1] = 0xFF;
    // FF + FF is 1FE, so the checksum is 02.
    block[LoadBlock::kFpgaLength - 1] = LoadBlock::Checksum(block.data(), LoadBlock::kFpgaLength - 1);
    Clock::DoEvents(kBeforeFinalBlockMs);
    if (!WriteBlockToRadio(block.data(), LoadBlock::kFpgaLength, LoadBlock::kFinalAnswers))
        Globals::SetStatusText(caption() + QStringLiteral(" Final Block ") + QString::number(m_dwBlockCurrent)
                                   + QStringLiteral(" write failed"),
                           false);
}

}
