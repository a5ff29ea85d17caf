// The SVGA load: through the MCU's pass-through into the SVGA's boot loader,
// which is synchronised, unlocked, erased and put into its download state,
// then the 517-byte blocks, the final block, the reset and the read-back.
#include "loaders/SVGALoader.h"

#include "app/Globals.h"
#include "app/VersionedFilename.h"
#include "device/RadioState.h"
#include "loaders/LoadBlock.h"
#include "loaders/LoadWindow.h"
#include "loaders/LoaderSteps.h"
#include "loaders/MCULoader.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace SVGALoader {

namespace {

using MCULoader::kSvgaWindow;

// A block holds 32 records of 16 bytes after its 32-bit address.
constexpr int kRecordsPerBlock = kSvgaWindow.recordsPerBlock;
// A block is 4 address bytes, 32 records of 16 bytes and one checksum byte: 4 + 512 + 1 = 517.
constexpr int kDataOffset = 4;
// This lies above kSvgaWindow.high, so a data block cannot carry the final block's address.
constexpr quint32 kFinalAddress = 0x8FFFFFFF;

// Time limits of the entry's answers, in ticks from the write.
constexpr qint64 kPassThroughTicks = 600;
// Ticks are sixtieths of a second, so this is one second; the unlock gets 1.5 s, the erase 10 s
// and the download echo half a second.
constexpr qint64 kSyncTicks = 60;
constexpr qint64 kUnlockTicks = 90;
constexpr qint64 kEraseTicks = 600;
constexpr qint64 kDownloadTicks = 30;
// With a silent device, six waits of about one second and the five pauses between them make sync
// give up after a little over 7 seconds.
constexpr int kSyncSends = 6;
constexpr int kSyncPauseMs = 250;
constexpr int kBeforeSyncMs = 100;
constexpr int kErasePollMs = 10;

// The status lines in Load2 name this wait and the next one in seconds, so text and value must
// change together.
constexpr int kLeavePassThroughMs = 15000;
constexpr int kResetMs = 20000;
constexpr qint64 kAfterLoadRetries = 10;

const QString kSyncAnswers = QStringLiteral("V3");
const QString kEraseAnswers = QStringLiteral("AN");
const QString kDownload = QStringLiteral("D");
const QString kAdvice = QStringLiteral("\nTurn Q9 off and back on to reset and reload SVGA.");

// Writes command and polls until at least count characters have come or
// the limit has passed; tcResponse holds everything that came since the
// write. An adapter hands a two-character answer over in two reads when its
// latency timer runs out between them, so the answer is collected across
// the polls rather than taken from one.
double exchange(const QString& command, qsizetype count, qint64 limitTicks)
{
    SerialPort* port = LoaderSteps::Port();
    LoaderSteps::TraceCommand(command);
    port->flush();
    port->write(command);
    // The limit runs from here, after the write, so the time spent in flush and write does not
    // count against the answer.
    const qint64 sentAt = Clock::Ticks();
    const double sentAtUs = Clock::Microseconds();
    MCULoader::tcResponse.clear();
    // A time-out is not reported as such: tcResponse is then short or empty, and the caller must
    // judge its content.
    do {
        LoaderSteps::Poll();
        MCULoader::tcResponse += port->readAll();
    } while (MCULoader::tcResponse.size() < count && Clock::Ticks() - sentAt <= limitTicks);
    // The caller gets the time of the write, so that it can judge the answer first and trace it
    // with its delay afterwards.
    return sentAtUs;
}

// This and answerWithin work on the shared tcResponse, so call them before the next command
// overwrites it.
void traceAnswer(double sentAtUs)
{
    LoaderSteps::TraceAnswer(MCULoader::tcResponse, sentAtUs, QStringLiteral("   "));
}

bool answerWithin(const QString& answers)
{
    return LoadBlock::WithinSet(MCULoader::tcResponse, answers);
}

// Repeats the command until an answer fits, and traces the unfitting answers as well.
bool sync()
{
    for (int sends = 1;; ++sends) {
        traceAnswer(exchange(QStringLiteral("U"), 2, kSyncTicks));
        if (answerWithin(kSyncAnswers))
            return true;
        // This test stands before the pause, so the last failed send is reported without another
        // wait.
        if (sends == kSyncSends) {
            Globals::SetStatusText(QStringLiteral("No response to SVGA boot block Sync command (U)") + kAdvice, false);
            return false;
        }
        Clock::DoEvents(kSyncPauseMs);
    }
}

// Unlike sync this gets one try, and the answer is traced only once it has been accepted.
bool unlock()
{
    const double sentAtUs = exchange(QStringLiteral("="), 2, kUnlockTicks);
    if (!answerWithin(kSyncAnswers)) {
        Globals::SetStatusText(QStringLiteral("No response to SVGA boot block Unlock command (=)") + kAdvice, false);
        return false;
    }
    traceAnswer(sentAtUs);
    return true;
}

// The erase takes a while: the window stays alive meanwhile.
bool erase()
{
    // Polls through DoEvents instead of exchange, and replaces tcResponse on every read: the first
    // read that brings something ends the wait and is what gets judged.
    SerialPort* port = LoaderSteps::Port();
    port->flush();
    LoaderSteps::TraceCommand(QStringLiteral("E"));
    Globals::SetStatusText(QStringLiteral("Erasing flash memory"), false);
    port->write(QStringLiteral("E"));
    const qint64 sentAt = Clock::Ticks();
    const double sentAtUs = Clock::Microseconds();
    do {
        Clock::DoEvents(kErasePollMs);
        MCULoader::tcResponse = port->readAll();
    } while (MCULoader::tcResponse.isEmpty() && Clock::Ticks() - sentAt <= kEraseTicks);
    if (!answerWithin(kEraseAnswers))
        return false;
    traceAnswer(sentAtUs);
    return true;
}

bool download()
{
    // Reads one character at a time, so characters that arrive ahead of the echo are passed over
    // until a D in either case comes or the limit passes.
    SerialPort* port = LoaderSteps::Port();
    port->flush();
    LoaderSteps::TraceCommand(kDownload);
    port->write(kDownload);
    const qint64 sentAt = Clock::Ticks();
    const double sentAtUs = Clock::Microseconds();
    do {
        LoaderSteps::PollForLetter();
        MCULoader::tcResponse = port->read(1);
    } while (MCULoader::tcResponse.compare(kDownload, Qt::CaseInsensitive) != 0
             && Clock::Ticks() - sentAt <= kDownloadTicks);
    traceAnswer(sentAtUs);
    // Any character counts as the echo.
    if (!MCULoader::tcResponse.isEmpty())
        return true;
    Globals::SetStatusText(Globals::m_strCaption + QStringLiteral(" Bootstrap Loader did not echo \"D\""), false);
    Globals::SetStatusText(QStringLiteral("Cycle power and retry firmware load"), false);
    return false;
}

}

bool Load()
{
    Globals::m_strCaption = QStringLiteral("SVGA");
    LoaderSteps::WriteHeader(QStringLiteral("Starting SVGA firmware load"));
    bool ok = MCULoader::ValidateIntelHex(VersionedFilename::m_sstrPath, kSvgaWindow);
    if (ok) {
        QProgressBar* bar = LoadWindow::instance()->ProgressBar1;
        bar->setValue(0);
        bar->setMaximum(int(std::max<qint64>(1, MCULoader::m_dwcbSumOfAllFiles)));
        ok = Load2(VersionedFilename::m_sstrPath);
    } else if (MCULoader::m_dwErrorCode == MCULoader::kBlocksOverlap) {
        // The SVGA's check has always ended with the reader's own line and
        // the verification line. Overlapping blocks are a newer refusal, of
        // files that loaded before, so the file is named as failed in the
        // words the MCU uses.
        Globals::SetStatusText(QStringLiteral("Firmware file validation failed"), false);
    }
    MCULoader::ReleaseImage();
    if (!ok)
        LoaderSteps::ProgrammingFailed(QStringLiteral("SVGA programming failed."), QStringLiteral("\n\n"));
    return ok;
}

bool Load2(const QString& name)
{
    MCULoader::m_dwcbRead = 0;
    bool result = true;
    Window1* main = Window1::instance();

    // The bytes the check read, not the file: it may have changed since.
    MCULoader::StartPass();
    if (!EnterDownloadMode()) {
        result = false;
    } else {
        main->SVGAinstalledText->setText(QStringLiteral("Loading"));
        Globals::SetStatusText(QStringLiteral("Sending firmware file \"") + name + QStringLiteral("\" to SVGA"),
                               false);
        const bool cancelled = LoaderSteps::SendBlocks(ComposeBlock, [] { return qint64(MCULoader::m_dwcbRead); });
        if (!cancelled) {
            // The end of a firmware whose data were cut short is never sent.
            if (MCULoader::m_dwErrorCode == 0 && MCULoader::m_fIsReadOK)
                ComposePostLoadReset();
            LoaderSteps::EndProgress();
            Globals::SetStatusText(QStringLiteral("Waiting 15 seconds for Q9 to leave passthru"), false);
            Clock::DoEvents(kLeavePassThroughMs);
            // Also after a failed block: the reset brings the device back.
            LoaderSteps::Port()->write(QStringLiteral("#RST;"));
            Globals::SetStatusText(QStringLiteral("Waiting 20 seconds for reset to complete"), false);
            Clock::DoEvents(kResetMs);
            const bool refreshed = RadioState::Refresh(kAfterLoadRetries);
            result = LoaderSteps::CheckRevision(
                {QStringLiteral("Loaded SVGA firmware revision "), QStringLiteral("SVGA responded with revision "),
                 QStringLiteral("SVGA firmware load is complete"),
                 QStringLiteral("SVGA verification failed. Reload SVGA firmware.")},
                main->SVGAavailableText, Globals::m_dwSVGAVersion, Globals::m_strSVGAVersion, refreshed);
        }
    }
    if (Globals::m_cancelling) {
        Globals::m_cancelling = false;
        LoaderSteps::ReportCancelled(QStringLiteral("SVGA firmware load was cancelled."));
    }
    main->SVGAinstalledText->setText(Globals::m_strSVGAVersion);
    main->repaint();
    return result;
}

bool EnterDownloadMode()
{
    if (!Globals::FirmwareStatusIs(QStringLiteral("BootLoader"))) {
        // Whatever came unasked would pass for the answer.
        MCULoader::tcResponse = LoaderSteps::Port()->readAll();
        // The answer is traced but not tested: whether the pass-through is open shows in the sync
        // that follows.
        traceAnswer(exchange(QStringLiteral("#LDS;"), 2, kPassThroughTicks));
    }
    Clock::SleepMs(kBeforeSyncMs);
    // The order is fixed, and the first step that fails keeps the later ones from being sent.
    return sync() && unlock() && erase() && download();
}

// Returns true only for a full block that was accepted. Reading goes on from where the previous
// call stopped.
bool ComposeBlock()
{
    std::array<quint8, LoadBlock::kSvgaLength> block{};
    int placed = 0;
    while (placed < kRecordsPerBlock) {
        if (!MCULoader::ReadNext()) {
            Globals::SetStatusText(QStringLiteral("intelHex ReadNext failed"), false);
            return false;
        }
        // A block that is not full is not sent.
        if (MCULoader::m_fIsEndOfFile || MCULoader::RefusesRecordLength(kSvgaWindow)
            || MCULoader::m_dwAddress > kSvgaWindow.high)
            return false;
        // Records below the window are read past without taking a place in the block.
        if (MCULoader::m_dwAddress < kSvgaWindow.low)
            continue;
        // In a block that starts at 0x1D000000, the third record (placed is 2) must be at
        // 0x1D000020.
        if (placed > 0 && MCULoader::RefusesRecordPlace(MCULoader::m_dwLoadAddress, placed))
            return false;
        if (placed == 0) {
            // The address goes out lowest byte first: 0x1D000200 becomes 00 02 00 1D.
            for (int i = 0; i < 4; ++i)
                block[i] = quint8(MCULoader::m_dwAddress >> (8 * i));
            MCULoader::m_dwLoadAddress = MCULoader::m_dwAddress;
        }
        // The third record fills bytes 36 to 51 and the last one bytes 500 to 515, which leaves
        // byte 516 for the checksum.
        std::copy_n(MCULoader::m_abData.begin(), MCULoader::kRecordLength,
                    block.begin() + kDataOffset + placed * MCULoader::kRecordLength);
        ++placed;
    }
    // The sum covers address and data, so it is computed after both are in place.
    block[LoadBlock::kSvgaLength - 1] = LoadBlock::Checksum(block.data(), LoadBlock::kSvgaLength - 1);
    if (WriteBlockToRadio(block.data(), LoadBlock::kSvgaLength, LoadBlock::kDataAnswers))
        return true;
    Globals::SetStatusText(QStringLiteral("SVGA Block write failed at address: 0x")
                               + QString::number(MCULoader::m_dwLoadAddress, 16).toUpper(),
                           false);
    // This code makes Load2 hold back the final block.
    MCULoader::m_dwErrorCode = MCULoader::kBlockNotAccepted;
    return false;
}

void ComposePostLoadReset()
{
    std::array<quint8, LoadBlock::kSvgaLength> block;
    // The array starts uninitialised; the fill gives the data part its content, and the address
    // and checksum are then written over it.
    block.fill(0xFF);
    MCULoader::m_dwLoadAddress = kFinalAddress;
    for (int i = 0; i < 4; ++i)
        block[i] = quint8(kFinalAddress >> (8 * i));
    block[LoadBlock::kSvgaLength - 1] = LoadBlock::Checksum(block.data(), LoadBlock::kSvgaLength - 1);
    // A refusal only writes a status line; Load2 still goes on to the reset and the revision
    // check.
    if (!WriteBlockToRadio(block.data(), LoadBlock::kSvgaLength, LoadBlock::kFinalAnswers))
        Globals::SetStatusText(QStringLiteral("SVGA Final Block write failed"), false);
}

}
