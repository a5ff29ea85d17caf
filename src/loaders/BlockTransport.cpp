// The block transport: one block to the device's loader, sent again until it
// is accepted or ten sends have failed. The three loaders' members follow one
// algorithm and differ only as their variants say.
#include "loaders/FPGALoader.h"
#include "loaders/LoadBlock.h"
#include "loaders/LoaderSteps.h"
#include "loaders/MCULoader.h"
#include "loaders/SVGALoader.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <QByteArray>

namespace {

struct Variant {
    qint64 waitTicks;          // an answer that has not come by then is not coming
    bool traceEverySend;       // "Send" before every send; else once per block, with "0x"
    bool eventsBeforeSend;     // pending events processed before each send
    bool discardInput;         // unread input dropped before each send
    bool cancelEndsBlock;      // a pending cancel gives up the block after each wait
    const quint32* retryAddress;   // where the block belongs, for the retry line
};

// The FPGA's blocks carry a block number; its retry line names the block's
// offset in the image file instead of a HEX address.
const Variant kMcu{150, false, false, false, false, &MCULoader::m_dwAddress};
const Variant kSvga{150, true, true, true, true, &MCULoader::m_dwAddress};
const Variant kFpga{300, true, false, true, true, &MCULoader::m_dwLoadAddress};

QString sendLine(quint32 length, const QString& separator, const QString& trace)
{
    return QStringLiteral("Send ") + QString::number(length) + QStringLiteral(" bytes") + separator + trace;
}

bool writeBlock(const quint8* block, quint32 length, const QString& answerSet, const Variant& variant)
{
    SerialPort* port = LoaderSteps::Port();
    const QByteArray bytes(reinterpret_cast<const char*>(block), qsizetype(length));
    // Two characters a byte: built only when someone can see it.
    const QString trace = Globals::m_Verbose && Globals::m_loadingfirmware ? LoadBlock::Trace(bytes) : QString();

    MCULoader::m_dwCurrentBlockRetries = 0;
    while (MCULoader::m_dwCurrentBlockRetries < LoadBlock::kSends) {
        if (variant.eventsBeforeSend)
            Clock::DoEvents();
        port->flush();
        if (variant.discardInput)
            port->readAllBytes();
        port->writeBytes(bytes);
        const qint64 sentAt = Clock::Ticks();
        const double sentAtUs = Clock::Microseconds();
        // Traced once the bytes are on their way: the long line is laid out
        // while the line carries them, not before.
        if (variant.traceEverySend || MCULoader::m_dwCurrentBlockRetries == 0)
            Globals::SetStatusText(sendLine(length, variant.traceEverySend ? QStringLiteral(" ") : QStringLiteral(" 0x"), trace),
                                   true);
        // The logs' paints, held by the traces, are done while the line
        // carries the block rather than between the answer and the next block.
        if (!trace.isEmpty())
            Clock::DoEvents();
        QString answer;
        do {
            LoaderSteps::PollForLetter();
            answer = port->readAll();
        } while (!LoadBlock::WithinSet(answer, answerSet) && Clock::Ticks() - sentAt <= variant.waitTicks);

        if (variant.cancelEndsBlock && Globals::m_cancelling)
            return false;
        LoaderSteps::TraceAnswer(answer, sentAtUs, QStringLiteral("    "));
        if (LoadBlock::Accepted(answer, answerSet)) {
            if (MCULoader::m_dwCurrentBlockRetries != 0)
                Globals::SetStatusText(QStringLiteral("Retry ") + QString::number(MCULoader::m_dwCurrentBlockRetries)
                                           + QStringLiteral(" successful at address ")
                                           + QString::number(*variant.retryAddress),
                                       false);
            return true;
        }
        ++MCULoader::m_dwCurrentBlockRetries;
    }
    return false;
}

}

bool MCULoader::WriteBlockToRadio(const quint8* block, quint32 length, const QString& answerSet)
{
    return writeBlock(block, length, answerSet, kMcu);
}

bool SVGALoader::WriteBlockToRadio(const quint8* block, quint32 length, const QString& answerSet)
{
    return writeBlock(block, length, answerSet, kSvga);
}

bool FPGALoader::WriteBlockToRadio(const quint8* block, quint32 length, const QString& answerSet)
{
    return writeBlock(block, length, answerSet, kFpga);
}
