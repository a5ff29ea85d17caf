// The MCU load: file check, checksum pass, the boot loader's handshake, the
// 133-byte blocks, the final block and the revision read back; and the
// firmware image that all three loaders read.
#include "loaders/MCULoader.h"

#include "app/Globals.h"
#include "app/VersionedFilename.h"
#include "device/RadioState.h"
#include "loaders/LoadBlock.h"
#include "loaders/LoadWindow.h"
#include "loaders/LoaderSteps.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include <algorithm>

namespace MCULoader {

namespace {

// A block holds 8 records of 16 bytes after its 32-bit address.
constexpr int kRecordsPerBlock = kMcuWindow.recordsPerBlock;
// The 32-bit address takes bytes 0 to 3, so record n starts at 4 + 16 * n: the first at byte 4,
// the eighth at byte 116.
constexpr int kDataOffset = 4;
// 8 * 16 = 128 data bytes; with the 4 address bytes before them and the checksum byte after them
// this makes the 133 bytes of a block.
constexpr quint32 kDataBytes = kRecordsPerBlock * kRecordLength;
// The block at the window's start carries the file's check word first.
constexpr quint32 kCheckWordBlock = kMcuWindow.low;
// Lies far above the window's upper end (0x557FF), so no data block can carry this address.
constexpr quint32 kFinalAddress = 0xFFFFFFF5;

// The boot loader answers within a third of a second.
constexpr qint64 kHandshakeTicks = 20;
constexpr int kHandOverMs = 2000;
constexpr int kRestartMs = 20000;
constexpr qint64 kAfterLoadRetries = 10;

const QString kBootLoaderAnswer = QStringLiteral("q9");
const QString kDownload = QStringLiteral("D");

// Upper-case hex. digits is a least width, never a cut: hex(0x1A2B, 8) gives "00001A2B", and with
// the default 0 nothing is padded.
QString hex(quint32 value, int digits = 0)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

// Polls one character at a time until the answer holds two, or the
// handshake's time is up; the answer goes to tcResponse.
void collectBootLoaderAnswer(qint64 sentAt)
{
    SerialPort* port = LoaderSteps::Port();
    do {
        LoaderSteps::PollForLetter();
        // Appends, because the two letters may come in different polls. The caller must empty
        // tcResponse first, or old characters would count towards the two.
        tcResponse += port->read(1);
    } while (tcResponse.size() < kBootLoaderAnswer.size() && Clock::Ticks() - sentAt <= kHandshakeTicks);
}

// Polls for the echo of "D"; each poll's character replaces the last one.
void collectEcho(qint64 sentAt)
{
    SerialPort* port = LoaderSteps::Port();
    do {
        LoaderSteps::PollForLetter();
        tcResponse = port->read(1);
    } while (tcResponse.compare(kDownload, Qt::CaseInsensitive) != 0 && Clock::Ticks() - sentAt <= kHandshakeTicks);
}

void writeCommand(const QString& command)
{
    SerialPort* port = LoaderSteps::Port();
    port->flush();
    LoaderSteps::TraceCommand(command);
    port->write(command);
}

}

bool ReadImage(const QString& path, qint64 maxLength)
{
    // The reader goes before the image it reads is replaced, so no pass is left on the old bytes.
    bs = {};
    const FirmwareImage::Outcome outcome = m_image.read(path, maxLength);
    const QString file = Globals::m_strCaption + QStringLiteral(" firmware file \"") + QFileInfo(path).fileName()
        + QStringLiteral("\"");
    const QString length = QString::number(m_image.fileLength());
    switch (outcome) {
    case FirmwareImage::Outcome::Read:
        return true;
    case FirmwareImage::Outcome::NotAFile:
        break;
    case FirmwareImage::Outcome::TooLarge:
        Globals::SetStatusText(file + QStringLiteral(" is too large: ") + length + QStringLiteral(" bytes, at most ")
                                   + QString::number(maxLength),
                               false);
        break;
    case FirmwareImage::Outcome::Unreadable:
        Globals::SetStatusText(file + QStringLiteral(" could not be read"), false);
        break;
    case FirmwareImage::Outcome::OutOfMemory:
        Globals::SetStatusText(file + QStringLiteral(" could not be read: no memory for its ") + length
                                   + QStringLiteral(" bytes"),
                               false);
        break;
    }
    return false;
}

void ReleaseImage()
{
    bs = {};
    m_image.clear();
}

// Checks the file, sums it in a dry run, then sends it; a step that fails keeps the later ones
// from running. All three work on the one image in memory, so it is released only after the last.
bool Load()
{
    // Set before the file is read: ReadImage starts its messages with this caption.
    Globals::m_strCaption = QStringLiteral("Q9");
    LoaderSteps::WriteHeader(QStringLiteral("Starting MCU firmware load"));
    bool result = false;
    if (!ValidateIntelHex(VersionedFilename::m_mstrPath, kMcuWindow)) {
        Globals::SetStatusText(QStringLiteral("Firmware file validation failed"), false);
    } else {
        QProgressBar* bar = LoadWindow::instance()->ProgressBar1;
        bar->setValue(0);
        // A tiny file has a negative total; the bar keeps a range it can show.
        bar->setMaximum(int(std::max<qint64>(1, m_dwcbSumOfAllFiles)));
        if (!VerifyOverallChecksum())
            QMessageBox::warning(LoadWindow::instance(), QString(), QStringLiteral("Checksum verification failed.."));
        else
            result = Load2(VersionedFilename::m_mstrPath);
    }
    ReleaseImage();
    if (!result && !Globals::m_cancelling)
        LoaderSteps::ProgrammingFailed(QStringLiteral("Q9 MCU programming failed"), QStringLiteral("\n"));
    return result;
}

// Runs ComposeBlock over the whole image with sending switched off. ComposeBlock returns false at
// the normal end as well as on a failure, so the two are told apart afterwards by m_dwErrorCode
// and m_fIsReadOK.
bool VerifyOverallChecksum()
{
    StartPass();
    m_dwOverallChecksum = 0;
    m_dwOverallCheckDWORD = 0;
    m_fComputingChecksum = true;
    while (ComposeBlock()) {
    }
    // Must be cleared before Load2 runs: while it is set, ComposeBlock returns before the write
    // and nothing would reach the device.
    m_fComputingChecksum = false;

    bool result = true;
    // A read failure that sets no code fails the pass as well.
    if (m_dwErrorCode != 0 || !m_fIsReadOK) {
        Globals::SetStatusText(QStringLiteral("File does not pass zero checksum test. Sum is 0x\"")
                                   + hex(m_dwOverallChecksum & 0xFFFFFF),
                               false);
        // Replaces whatever code the reader or a refused record had set.
        m_dwErrorCode = kZeroChecksumFailed;
        result = false;
    } else if (m_dwOverallCheckDWORD == 0) {
        // Reached when no check word was met or it was zero. The result is what brings the low 24
        // bits of the sum to zero: a sum of 0x123456 gives 0xEDCBAA, and both add up to 0x1000000.
        m_dwOverallCheckDWORD = (0u - m_dwOverallChecksum) % 0x1000000;
        Globals::SetStatusText(QStringLiteral("Computed check word is 0x") + hex(m_dwOverallCheckDWORD, 8), false);
    }
    return result;
}

bool Load2(const QString& name)
{
    // The progress counter starts again, so the bar follows the sending pass alone.
    m_dwcbRead = 0;
    Globals::m_cancelling = false;
    bool result = true;
    Window1* main = Window1::instance();

    // The bytes the check read, not the file: it may have changed since.
    StartPass();
    if (!EnterDownloadMode()) {
        result = false;
    } else {
        main->MCUinstalledText->setText(QStringLiteral("Loading"));
        Globals::SetStatusText(QStringLiteral("Sending firmware file \"") + name + QStringLiteral("\" to Q9"), false);
        const bool cancelled = LoaderSteps::SendBlocks(ComposeBlock, [] { return qint64(m_dwcbRead); });
        if (!cancelled) {
            // The end of a firmware whose data were cut short is never sent.
            if (m_dwErrorCode == 0 && m_fIsReadOK)
                ComposePostLoadReset();
            LoaderSteps::EndProgress();
            Globals::SetStatusText(QStringLiteral("Waiting 20 seconds for reset to complete"), false);
            Clock::SleepMs(kRestartMs);
            // Has to come before the check below, which takes the revision from the Globals as
            // they stand after this query.
            const bool refreshed = RadioState::Refresh(kAfterLoadRetries);
            result = LoaderSteps::CheckRevision(
                {QStringLiteral("Loaded Q9 firmware revision"), QStringLiteral("Q9 responded with revision "),
                 QStringLiteral("MCU firmware load is complete"),
                 QStringLiteral("MCU verification failed. Reload MCU firmware.")},
                main->MCUavailableText, Globals::m_dwMcuVersion, Globals::m_strMcuVersion, refreshed);
        }
    }
    if (Globals::m_cancelling)
        LoaderSteps::ReportCancelled(QStringLiteral("Q9 firmware load was cancelled."));
    // Every path ends here, also a failed entry or a cancel, so "Loading" never stays in the
    // label.
    main->MCUinstalledText->setText(Globals::m_strMcuVersion);
    main->repaint();
    return result;
}

// Leaves the boot loader waiting for blocks. A device already in the "BootLoader" state skips
// "#LDM;" and goes straight to "="; any other must first answer a refresh. "=" has to bring
// exactly "q9" before "D" is sent.
bool EnterDownloadMode()
{
    if (!Globals::FirmwareStatusIs(QStringLiteral("BootLoader"))) {
        if (!RadioState::Refresh(1))
            return false;
        LoaderSteps::TraceCommand(QStringLiteral("#LDM;"));
        LoaderSteps::Port()->write(QStringLiteral("#LDM;"));
        Clock::DoEvents(kHandOverMs);
    }

    writeCommand(QStringLiteral("="));
    // Taken after the write, so the time limit counts from there. The ticks serve the limit, the
    // microseconds only the trace.
    qint64 sentAt = Clock::Ticks();
    double sentAtUs = Clock::Microseconds();
    tcResponse.clear();
    collectBootLoaderAnswer(sentAt);
    LoaderSteps::TraceAnswer(tcResponse, sentAtUs, QStringLiteral("   "));
    // The boot loader's answer, letter case included.
    if (tcResponse != kBootLoaderAnswer)
        return false;

    writeCommand(kDownload);
    sentAt = Clock::Ticks();
    sentAtUs = Clock::Microseconds();
    collectEcho(sentAt);
    LoaderSteps::TraceAnswer(tcResponse, sentAtUs, QStringLiteral("   "));
    // Only an empty answer fails; another character than "D" left by the last poll passes too.
    if (tcResponse.isEmpty()) {
        Globals::SetStatusText(QStringLiteral("Q9 Bootstrap Loader did not echo \"D\""), false);
        Globals::SetStatusText(QStringLiteral("Remove Q9 power and retry firmware load"), false);
        return false;
    }
    return true;
}

// Builds the next block from eight data records and, outside the checksum pass, sends it. False
// means the end record, an address above the window or a failure; callers look at the error state
// to know which.
bool ComposeBlock()
{
    std::array<quint8, LoadBlock::kMcuLength> block{};
    int placed = 0;
    while (placed < kRecordsPerBlock) {
        if (!ReadNext()) {
            Globals::SetStatusText(QStringLiteral("intelHex ReadNext failed"), false);
            return false;
        }
        // A block that is not full is neither summed nor sent.
        if (m_fIsEndOfFile || RefusesRecordLength(kMcuWindow) || m_dwAddress > kMcuWindow.high)
            return false;
        // Records below the window are passed over and take no place in the block.
        if (m_dwAddress < kMcuWindow.low)
            continue;
        // The first record sets the block's address and has nothing to be compared with; until
        // then m_dwLoadAddress still belongs to the previous block. In a block at 0x4000 the third
        // record (place 2) must be at 0x4020.
        if (placed > 0 && RefusesRecordPlace(m_dwLoadAddress, placed))
            return false;
        if (placed == 0) {
            // High byte first: 0x4000 becomes 00 00 40 00. The SVGA's blocks carry theirs low byte
            // first.
            for (int i = 0; i < 4; ++i)
                block[i] = quint8(m_dwAddress >> (24 - 8 * i));
            m_dwLoadAddress = m_dwAddress;
        }
        // Exactly 16 bytes, which the length check above ensures; the record's own checksum byte
        // behind them in m_abData stays out.
        std::copy_n(m_abData.begin(), kRecordLength, block.begin() + kDataOffset + placed * kRecordLength);
        ++placed;
    }

    if (m_dwLoadAddress == kCheckWordBlock && m_fComputingChecksum) {
        // Low byte first, unlike the address: 78 56 34 12 reads as 0x12345678. The casts keep the
        // shift by 24 out of signed arithmetic.
        const quint32 checkWord = quint32(block[4]) | quint32(block[5]) << 8 | quint32(block[6]) << 16
            | quint32(block[7]) << 24;
        Globals::SetStatusText(QStringLiteral("MCU firmware file check word is x") + hex(checkWord, 8), true);
        m_dwOverallCheckDWORD = checkWord;
    }
    // Data bytes only, 4 to 131: neither address nor block checksum enters the overall sum.
    for (quint32 i = kDataOffset; i < kDataOffset + kDataBytes; ++i)
        m_dwOverallChecksum += block[i];
    // Covers address and data, so it comes after both are in place.
    block[LoadBlock::kMcuLength - 1] = LoadBlock::Checksum(block.data(), LoadBlock::kMcuLength - 1);
    if (m_fComputingChecksum)
        return true;

    if (WriteBlockToRadio(block.data(), LoadBlock::kMcuLength, LoadBlock::kDataAnswers))
        return true;
    Globals::SetStatusText(QStringLiteral("Q9 Block write failed at address: 0x") + hex(m_dwLoadAddress), false);
    // A code other than 0 keeps Load2 from sending the final block after this failure.
    m_dwErrorCode = kBlockNotAccepted;
    return false;
}

// Sends the closing block: the final address, high byte first (FF FF FF F5), 0xFF in place of
// data, and a checksum. It has its own set of accepted answers. A failure is only reported and
// sets no error code; the revision check that follows gives the verdict.
void ComposePostLoadReset()
{
    std::array<quint8, LoadBlock::kMcuLength> block;
    block.fill(0xFF);
    for (int i = 0; i < 4; ++i)
        block[i] = quint8(kFinalAddress >> (24 - 8 * i));
    block[LoadBlock::kMcuLength - 1] = LoadBlock::Checksum(block.data(), LoadBlock::kMcuLength - 1);
    if (!WriteBlockToRadio(block.data(), LoadBlock::kMcuLength, LoadBlock::kFinalAnswers))
        Globals::SetStatusText(QStringLiteral("Q9 Final Block write failed"), false);
}

}
