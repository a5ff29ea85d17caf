#include "device/RadioState.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QByteArray>

namespace RadioState {

namespace {

// An answer that has not come within this many ticks (just over a second)
// is not coming.
constexpr qint64 kAnswerTicks = 60;
constexpr int kPollMs = 5;

// A command gets this many sends before the exchange gives up, with a pause
// between them in which the window stays alive.
constexpr int kSends = 6;
constexpr int kResendPauseMs = 250;

constexpr int kFailedPassPauseMs = 30;
constexpr int kRetryPauseMs = 500;
// Every sense makes one pass over the rates.
constexpr qint64 kSensePasses = 1;

struct Rate {
    double rate;
    int setting;
};
constexpr Rate kRates[] = {{38400, 38400}, {19200, 19200}, {9600, 9600}, {4800, 4800}};

// The boot loader runs only at 38400, so only there is it asked for.
constexpr double kBootLoaderRate = 38400;

const QByteArray kRateProbe = ";=";
const QByteArray kBootLoaderProbe = "=";
// Both probes wait for a two-character answer.
constexpr qsizetype kProbeAnswerLength = 2;
// The boot loader answers exactly this, letter case included; the main
// firmware says "Q9".
const QByteArray kBootLoaderAnswer = "q9";
const QByteArray kDeviceName = "Q9";

// A revision query is answered by its echo, five data characters and ";".
constexpr qsizetype kRevisionLength = 5;
const QString kRefusal = QStringLiteral("#;");
const QString kAnswerEnd = QStringLiteral(";");

// What the device reports for an item that is not there.
constexpr double kAbsentNumber = 9999;
const QString kAbsentText = QStringLiteral("99.99");
// An SVGA that is there but does not tell its revision; an FPGA that says
// so is taken as absent.
const QString kUnreportedText = QStringLiteral("00.00");
const QString kRevisionPattern = QStringLiteral("00\\.00");

const QString kUnknown = QStringLiteral("Unknown");
const QString kBootLoader = QStringLiteral("BootLoader");
const QString kMain = QStringLiteral("Main");

const QString kNotRead = QStringLiteral("--");
const QString kNotAvailable = QStringLiteral("N/A");
const QString kRevisionNotReported = QStringLiteral("??.??");

SerialPort* port()
{
    return Window1::instance()->Serial1;
}

bool stateIs(const QString& state)
{
    return Globals::FirmwareStatusIs(state);
}

// Polls the port until done(answer) holds or the answer time has run out
// since sentAt; the last chunk read is always tested.
template <typename Answer, typename Read, typename Done>
void collectAnswer(Answer& answer, qint64 sentAt, Read read, Done done)
{
    for (;;) {
        Clock::SleepMs(kPollMs);
        answer += read();
        if (done(answer) || Clock::Ticks() - sentAt > kAnswerTicks)
            return;
    }
}

// Raw bytes: the probes' answers need no decoding.
QByteArray collectProbeAnswer(qint64 sentAt)
{
    QByteArray answer;
    collectAnswer(answer, sentAt, [] { return port()->readAllBytes(); },
                  [](const QByteArray& got) { return got.size() >= kProbeAnswerLength; });
    return answer;
}

struct FpgaItem {
    const char* query;
    double* number;
    QString* text;
};

const FpgaItem kFpgas[] = {
    {"#RVF00;", &Globals::m_dwFPGA0Version, &Globals::m_strFPGA0Version},
    {"#RVF01;", &Globals::m_dwFPGA1Version, &Globals::m_strFPGA1Version},
    {"#RVF02;", &Globals::m_dwFPGA2Version, &Globals::m_strFPGA2Version},
    {"#RVF03;", &Globals::m_dwFPGA3Version, &Globals::m_strFPGA3Version},
    {"#RVF04;", &Globals::m_dwFPGA4Version, &Globals::m_strFPGA4Version},
};

void setFpgaTexts(const QString& text)
{
    for (const FpgaItem& fpga : kFpgas)
        *fpga.text = text;
}

}

bool Refresh(qint64 count)
{
    // The first attempt reads from whatever answered; the retries read only
    // from the main firmware.
    if (SenseStatus(kSensePasses))
        Globals::m_FirmwareStatus = kMain;
    bool ok = ReadFirmWareVersions();
    while (!ok && count > 0) {
        --count;
        Clock::SleepMs(kRetryPauseMs);
        const bool found = SenseStatus(kSensePasses);
        ok = found && stateIs(kMain) && ReadFirmWareVersions();
    }
    return ok;
}

bool SenseStatus(qint64 passes)
{
    setStatus(kUnknown);
    const double rate = SenseBaudRate(passes);
    if (rate == 0)
        return false;
    if (rate != kBootLoaderRate) {
        Globals::m_FirmwareStatus = kMain;
        return true;
    }
    port()->write(QString::fromLatin1(kBootLoaderProbe));
    const QByteArray answer = collectProbeAnswer(Clock::Ticks());
    // Something answered the rate probe but not this one: it cannot be told
    // what it is, and the rate stays as found.
    if (answer.isEmpty())
        return false;
    Globals::m_FirmwareStatus = answer == kBootLoaderAnswer ? kBootLoader : kMain;
    return true;
}

double SenseBaudRate(qint64 passes)
{
    bool found = false;
    Globals::m_dwBaudRate = 0;
    for (;;) {
        for (const Rate& rate : kRates) {
            TestBaudRate(rate.rate, rate.setting, found);
            if (found)
                return Globals::m_dwBaudRate;
        }
        Clock::SleepMs(kFailedPassPauseMs);
        // Counted down to zero, not just to it: a count of 0 still means one pass.
        if (--passes <= 0)
            return Globals::m_dwBaudRate;
    }
}

bool TestBaudRate(double rate, int setting, bool& found)
{
    SerialPort* serial = port();
    serial->setBaudRate(setting);
    serial->reset();
    serial->write(QString::fromLatin1(kRateProbe));
    const QByteArray answer = collectProbeAnswer(Clock::Ticks());
    serial->flush();
    // The boot loader's "q9" counts as much as the main firmware's "Q9".
    if (!answer.toUpper().contains(kDeviceName))
        return false;
    Globals::m_dwBaudRate = rate;
    found = true;
    return true;
}

bool setStatus(const QString& state)
{
    Globals::m_FirmwareStatus = state;
    if (stateIs(kBootLoader) || stateIs(kMain))
        return true;
    // The MCU number and the SVGA flag stay until the next reading.
    Globals::m_dwBaudRate = 0;
    Globals::m_dwSVGAVersion = 0;
    for (const FpgaItem& fpga : kFpgas)
        *fpga.number = 0;
    Globals::m_strMcuVersion = kNotRead;
    Globals::m_strSVGAVersion = kNotRead;
    setFpgaTexts(kNotRead);
    return false;
}

bool SendReadCommand(const QString& command)
{
    SerialPort* serial = port();
    // Only the main firmware knows the commands.
    if (!stateIs(kMain)) {
        serial->flush();
        return false;
    }
    const qsizetype properLength = command.size() + kRevisionLength;
    for (int send = 1;; ++send) {
        Globals::SetStatusText(QStringLiteral("Send \"") + command + QStringLiteral("\""), true);
        serial->flush();
        serial->write(command);
        const qint64 sentAt = Clock::Ticks();
        const double sentAtUs = Clock::Microseconds();
        strResult.clear();
        collectAnswer(strResult, sentAt, [serial] { return serial->readAll(); },
                      [](const QString& got) { return got.endsWith(kAnswerEnd); });
        const double elapsedMs = (Clock::Microseconds() - sentAtUs) / 1000;
        Globals::SetStatusText(QStringLiteral("Response \"") + strResult + QStringLiteral("\"   ")
                                   + NumberFormat::Format(elapsedMs, QStringLiteral("##")) + QStringLiteral(" msec"),
                               true);
        if (strResult != kRefusal && strResult.size() == properLength)
            break;
        if (send == kSends) {
            Globals::SetStatusText(QStringLiteral("Failed to get proper response to ") + command
                                       + QStringLiteral(" command"),
                                   false);
            return false;
        }
        Clock::DoEvents(kResendPauseMs);
    }

    // The echo is as long as the command up to its ";" and is only counted,
    // never compared.
    const qsizetype commandEnd = command.indexOf(u';');
    const qsizetype echoLength = commandEnd < 0 ? command.size() : commandEnd;
    QString data = strResult;
    const qsizetype answerEnd = data.indexOf(u';');
    if (answerEnd >= 0)
        data.truncate(answerEnd);
    strResult = data.trimmed().mid(echoLength);
    serial->flush();
    return true;
}

bool SendReadVersionCommand(const QString& command)
{
    const bool ok = SendReadCommand(command);
    if (ok && strResult.size() == kRevisionLength) {
        dwVersionResult = NumberFormat::Val(strResult.left(2)) * 100 + NumberFormat::Val(strResult.right(2));
        strVersionResult = NumberFormat::Format(dwVersionResult, kRevisionPattern);
    } else {
        strVersionResult = kAbsentText;
        dwVersionResult = kAbsentNumber;
    }
    // A proper answer with data of another length is still a success: the
    // item then reads as absent.
    return ok;
}

bool ReadFirmWareVersions()
{
    // Whatever came in unasked would be taken for the first answer.
    port()->readAllBytes();

    bool ok = SendReadVersionCommand(QStringLiteral("#RVM;"));
    if (!ok) {
        // Without the MCU's answer nothing else is known: a number kept from
        // an earlier read would have the others asked of a device that may
        // sit in its boot loader, and taken for this device's revision.
        Globals::m_dwMcuVersion = 0;
        Globals::m_strMcuVersion = kNotRead;
        return false;
    }
    Globals::m_dwMcuVersion = dwVersionResult;
    Globals::m_strMcuVersion = strVersionResult == kAbsentText ? kNotAvailable : strVersionResult;
    if (Globals::m_dwMcuVersion < kSvgaMinimumMcu) {
        Globals::m_strSVGAVersion = kNotAvailable;
        setFpgaTexts(kNotAvailable);
        return ok;
    }

    ok = SendReadVersionCommand(QStringLiteral("#RVS;"));
    if (ok) {
        Globals::m_dwSVGAVersion = dwVersionResult;
        if (strVersionResult == kAbsentText) {
            Globals::m_strSVGAVersion = kNotAvailable;
            Globals::m_SVGAinstalled = false;
        } else {
            Globals::m_strSVGAVersion =
                strVersionResult == kUnreportedText ? kRevisionNotReported : strVersionResult;
            Globals::m_SVGAinstalled = true;
        }
    }
    // The FPGAs sit behind the SVGA. An SVGA that did not answer may still
    // be there, so they are asked then.
    if (Globals::m_strSVGAVersion.compare(kNotAvailable, Qt::CaseInsensitive) == 0) {
        setFpgaTexts(kNotAvailable);
        return ok;
    }

    for (const FpgaItem& fpga : kFpgas) {
        ok = SendReadVersionCommand(QString::fromLatin1(fpga.query));
        if (!ok)
            continue;
        *fpga.number = dwVersionResult;
        const bool absent = strVersionResult == kAbsentText || strVersionResult == kUnreportedText;
        *fpga.text = absent ? kNotAvailable : strVersionResult;
    }
    return ok;
}

}
