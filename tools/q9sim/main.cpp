// q9sim: a simulated Q9 on a pseudo-terminal, for trying the program and
// driving it from scripts without a device. Prints the path to open, one line
// on stdout, and serves it until SIGINT or SIGTERM.

#include "Q9Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
#include <pthread.h>

using namespace q9sim;

namespace {

const int kRates[] = {38400, 19200, 9600, 4800};

// Ties an option to the item it sets, so one list serves to declare the options, read them back
// and name the items for the loader.
struct RevisionOption {
    Item item;
    QCommandLineOption option;
};

// "136" and "01.36" both mean revision 01.36; any other text is sent as the
// answer's data unchanged, to try how the program takes odd answers.
void applyRevision(Q9Simulator& simulator, Item item, const QString& value)
{
    // Digits alone, at most four, go on as a number of hundredths: "136" is passed as 136. "01.36"
    // holds a dot, so it does not match and is passed as its five characters. Static, so the
    // pattern is built once.
    static const QRegularExpression number(QStringLiteral("^\\d{1,4}$"));
    if (number.match(value).hasMatch())
        simulator.setRevision(item, value.toInt());
    else
        simulator.setRevisionText(item, value.toLatin1());
}

// Leaves with status 2 through std::exit(), so main's local objects are not destroyed. The message
// goes to stderr because scripts read the path from stdout.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "q9sim: %s\n", qPrintable(message));
    std::exit(2);
}

} // namespace

// The order matters: declare all options, parse them, check and apply each value, block the
// signals, and only then start the simulator. A bad value therefore ends the program before a path
// has been printed.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("q9sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Vantrell Q9 on a pseudo-terminal. Prints the path to open and runs until stopped."));
    parser.addHelpOption();
    const QCommandLineOption rateOption({QStringLiteral("r"), QStringLiteral("rate")},
        QStringLiteral("Main firmware's baud rate: 38400, 19200, 9600 or 4800 (default 38400)."),
        QStringLiteral("rate"), QStringLiteral("38400"));
    const QCommandLineOption bootLoaderOption({QStringLiteral("b"), QStringLiteral("boot-loader")},
        QStringLiteral("Start in the boot loader, which answers only \"=\" and only at 38400."));
    const QCommandLineOption noSvgaOption(QStringLiteral("no-svga"),
        QStringLiteral("No SVGA unit: \"#RVS;\" reports 99.99."));
    const QCommandLineOption paceOption({QStringLiteral("p"), QStringLiteral("pace")},
        QStringLiteral("Line timing: each answer byte takes 10 bit times at the line's rate."));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
        QStringLiteral("Wait before each answer, in milliseconds."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption byteGapOption(QStringLiteral("byte-gap"),
        QStringLiteral("Send every answer byte on its own, this many milliseconds after the one before."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption tickOption(QStringLiteral("adapter-tick"),
        QStringLiteral("Hand answers over only at multiples of this many milliseconds, as a USB-serial "
                       "adapter's latency timer does (16 on common adapters, 1 with low latency)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption splitOption(QStringLiteral("split-answers"),
        QStringLiteral("With --adapter-tick: put a tick right after the first byte of every answer, so "
                       "every answer of two or more bytes arrives in pieces."));
    const QCommandLineOption anyRateOption(QStringLiteral("any-rate"),
        QStringLiteral("Hear and answer at whatever rate the line is set to."));
    const QCommandLineOption loadedOption(QStringLiteral("loaded-revision"),
        QStringLiteral("Revision, as 01.36 or 136, that an item reports once firmware was loaded into it "
                       "(default: the revision it had)."),
        QStringLiteral("rev"));
    const QCommandLineOption eraseOption(QStringLiteral("erase-ms"),
        QStringLiteral("How long the SVGA takes to erase its flash, in milliseconds."), QStringLiteral("ms"),
        QStringLiteral("0"));
    const QCommandLineOption traceOption({QStringLiteral("t"), QStringLiteral("trace")},
        QStringLiteral("Log every byte received and sent on stderr."));
    const QString revisionHelp = QStringLiteral("Revision of %1, as 01.36 or 136 (default %2).");
    // Used only to read the built-in revisions that the help texts quote as defaults.
    const Q9Device defaults;
    std::vector<RevisionOption> revisionOptions = {
        {Item::Mcu, {QStringLiteral("mcu"), revisionHelp.arg(QStringLiteral("the MCU firmware"), QString::fromLatin1(defaults.revisionData(Item::Mcu))), QStringLiteral("rev")}},
        {Item::Svga, {QStringLiteral("svga"), revisionHelp.arg(QStringLiteral("the SVGA firmware"), QString::fromLatin1(defaults.revisionData(Item::Svga))), QStringLiteral("rev")}},
    };
    // Relies on the five FPGA items having consecutive values from Fpga0 up: n = 2 gives Fpga0 + 2
    // and the option --fpga2.
    for (int n = 0; n < 5; ++n) {
        const Item item = Item(int(Item::Fpga0) + n);
        revisionOptions.push_back({item, {QStringLiteral("fpga%1").arg(n),
            revisionHelp.arg(QStringLiteral("FPGA %1").arg(n), QString::fromLatin1(defaults.revisionData(item))),
            QStringLiteral("rev")}});
    }
    parser.addOptions({rateOption, bootLoaderOption, noSvgaOption, paceOption, delayOption, byteGapOption, tickOption,
                       splitOption, anyRateOption, traceOption, loadedOption, eraseOption});
    for (const RevisionOption& revision : revisionOptions)
        parser.addOption(revision.option);
    // Comes after the last addOption(), since an option not yet added would be refused as unknown.
    // On --help or a parsing error this call prints its text and ends the program itself.
    parser.process(app);

    Q9Simulator simulator;
    // Shared by the number checks below; each toInt() overwrites it, so it must be tested before
    // the next conversion.
    bool ok = false;
    const int rate = parser.value(rateOption).toInt(&ok);
    // Text that is no number leaves ok false. A number must also be in the list: 57600 converts
    // well but is refused here. Without the option the default, 38400, passes through the same
    // check.
    if (!ok || std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates))
        fail(QStringLiteral("the rate must be 38400, 19200, 9600 or 4800"));
    simulator.setRate(rate);
    const int delayMs = parser.value(delayOption).toInt(&ok);
    if (!ok || delayMs < 0)
        fail(QStringLiteral("the delay must be a number of milliseconds"));
    simulator.setReplyDelay(delayMs);
    const int byteGapMs = parser.value(byteGapOption).toInt(&ok);
    if (!ok || byteGapMs < 0)
        fail(QStringLiteral("the byte gap must be a number of milliseconds"));
    simulator.setReplyByteGap(byteGapMs);
    const int tickMs = parser.value(tickOption).toInt(&ok);
    if (!ok || tickMs < 0)
        fail(QStringLiteral("the adapter tick must be a number of milliseconds"));
    // The default tick is 0, so this also catches --split-answers given with no --adapter-tick at
    // all. It has to wait until tickMs has been converted and checked.
    if (parser.isSet(splitOption) && tickMs == 0)
        fail(QStringLiteral("--split-answers needs --adapter-tick"));
    simulator.setAdapterTick(tickMs);
    simulator.setTickSplitsEveryAnswer(parser.isSet(splitOption));
    simulator.setMode(parser.isSet(bootLoaderOption) ? Mode::BootLoader : Mode::MainFirmware);
    simulator.setSvgaPresent(!parser.isSet(noSvgaOption));
    simulator.setLinePacing(parser.isSet(paceOption));
    simulator.setAnswersAtAnyRate(parser.isSet(anyRateOption));
    // Only options given on the command line are applied, so the other items keep the revisions
    // the simulator starts with.
    for (const RevisionOption& revision : revisionOptions) {
        if (parser.isSet(revision.option))
            applyRevision(simulator, revision.item, parser.value(revision.option));
    }
    const int eraseMs = parser.value(eraseOption).toInt(&ok);
    if (!ok || eraseMs < 0)
        fail(QStringLiteral("the erase time must be a number of milliseconds"));
    // Empty means the option was not given. A plain int could not tell that from revision 00.00,
    // which is a valid 0.
    std::optional<int> loaded;
    if (parser.isSet(loadedOption)) {
        const QString value = parser.value(loadedOption);
        // Works on a copy with the dot taken out: "01.36" becomes "0136" and then 136, the same as
        // for "136". Unlike the revision options above, other text is refused here, not passed on.
        const int hundredths = QString(value).remove(u'.').toInt(&ok);
        if (!ok || hundredths < 0 || hundredths > kRevisionAbsent)
            fail(QStringLiteral("the loaded revision must be like 01.36 or 136"));
        loaded = hundredths;
    }
    // The erase time is set in every case, 0 by default. The revision after loading is set only if
    // one was given, and then the same one for the MCU, the SVGA and all five FPGAs.
    simulator.withLoader([&](LoaderProtocol& loader) {
        loader.setEraseTimeMs(eraseMs);
        for (const RevisionOption& revision : revisionOptions) {
            if (loaded)
                loader.setRevisionAfterLoad(revision.item, *loaded);
        }
    });
    // Trace lines go to stderr, so stdout carries nothing but the path.
    if (parser.isSet(traceOption)) {
        simulator.setTrace([](const QString& line) {
            std::fprintf(stderr, "%s\n", qPrintable(line));
        });
    }

    // Blocked before the simulator's thread starts, so that thread inherits
    // the mask and the signals reach only sigwait() below.
    sigset_t stopSignals;
    // The set has no defined contents until it is emptied, so this must come before the signals
    // are added.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Hanging up the terminal ends the program in the same orderly way as the other two signals.
    sigaddset(&stopSignals, SIGHUP);
    // sigwait() needs its signals blocked beforehand. One that arrives between here and sigwait()
    // stays pending and is taken there, so an early stop is not lost.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!simulator.start())
        fail(QStringLiteral("no pseudo-terminal available"));
    std::printf("%s\n", qPrintable(simulator.slavePath()));
    // Into a pipe stdout is normally buffered in full, so without the flush a script would wait
    // for the path until the program ended.
    std::fflush(stdout);

    int signal = 0;
    // Holds the main thread here until one of the three signals comes. Which one it was makes no
    // difference. As no signal handler is involved, stop() below runs as ordinary code and is not
    // bound by a handler's limits.
    sigwait(&stopSignals, &signal);
    simulator.stop();
    return 0;
}
