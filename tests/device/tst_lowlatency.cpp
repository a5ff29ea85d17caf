// Every port the program opens is asked for low-latency delivery. A pseudo-
// terminal refuses the request as some drivers do; to see the request made,
// this program's own ioctl stands in front of the C library's and, for the
// simulated Q9's line, answers the serial settings calls as an adapter's
// driver would. Qt's calls and the program's alike pass through it.

#include "AttachQ9.h"
#include "ClockSpeed.h"
#include "ModalDriver.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/App.h"
#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <mutex>
#include <optional>

#include <dlfcn.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The adapter's driver for one line, as the ioctl below plays it.
class FakeDriver {
public:
    enum class Kind {
        None,         // the call goes to the line itself (a pty refuses it)
        Honours,      // reads and writes the settings
        RefusesWrite, // reads them, refuses to change them
    };
    // Flags the driver starts with; they must survive the request.
    static constexpr int kInitialFlags = ASYNC_SKIP_TEST | ASYNC_AUTO_IRQ;

    void watch(const QString& path, Kind kind)
    {
        std::lock_guard lock(m_mutex);
        m_path = path.toLocal8Bit();
        m_kind = kind;
        m_flags = kInitialFlags;
        m_writes.clear();
    }
    // The flags of every settings write, in order.
    QList<int> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

    // The answer to a serial settings call on the watched line, or none
    // when the call goes on to the system.
    std::optional<int> answer(int fd, unsigned long request, serial_struct* settings)
    {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link,
                                     sizeof link);
        std::lock_guard lock(m_mutex);
        if (n <= 0 || m_path.isEmpty() || QByteArray(link, int(n)) != m_path)
            return std::nullopt;
        if (request == TIOCGSERIAL) {
            // How often Qt itself reads the settings is its own affair.
            if (m_kind == Kind::None)
                return std::nullopt;
            *settings = serial_struct{};
            settings->flags = m_flags;
            return 0;
        }
        m_writes << settings->flags;
        if (m_kind == Kind::None)
            return std::nullopt;
        if (m_kind == Kind::RefusesWrite) {
            errno = EINVAL;
            return -1;
        }
        m_flags = settings->flags;
        return 0;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_path;
    Kind m_kind = Kind::None;
    int m_flags = kInitialFlags;
    QList<int> m_writes;
};

FakeDriver g_driver;

// What the program says on its own channels while it opens a port.
QStringList g_messages;
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}

}

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    using Real = int (*)(int, unsigned long, ...);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    if (request == TIOCGSERIAL || request == TIOCSSERIAL) {
        if (const std::optional<int> result = g_driver.answer(fd, request, static_cast<serial_struct*>(argument)))
            return *result;
    }
    return real(fd, request, argument);
}

Q_DECLARE_METATYPE(FakeDriver::Kind)

namespace {
enum class Opening { PortMenu, RefreshedList, TypedPortBox, TypedPortField, StartUpListed, StartUpTyped };
}
Q_DECLARE_METATYPE(Opening)

class TestLowLatency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyOpenAsksForLowLatency_data();
    void everyOpenAsksForLowLatency();
    void refusingPortWorksAsBefore_data();
    void refusingPortWorksAsBefore();

private:
    // Opens the simulated Q9's line the way the row says.
    void open(Opening opening);
    void startProgram(bool typed);
    Window1* w() const { return Window1::instance(); }

    std::unique_ptr<q9sim::Q9Simulator> m_sim;
};

void TestLowLatency::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    // The device check after start-up waits for silent rates; the limits on
    // the answers it gets keep time enough for a busy machine.
    Clock::setSpeedupForTests(8, ClockSpeed::kLimits);
}

void TestLowLatency::init()
{
    m_sim = std::make_unique<q9sim::Q9Simulator>();
    QVERIFY(m_sim->start());
    m_sim->setRevision(q9sim::Item::Mcu, 136);
    SerialPort::clearExtraPorts();
    SerialPort::addExtraPort("/dev/ttyUSB0", m_sim->slavePath());
}

void TestLowLatency::cleanup()
{
    g_driver.watch(QString(), FakeDriver::Kind::None);
    if (Window1* window = Window1::existing()) {
        window->Serial1->close();
        window->PortCheck->setChecked(false);
    }
    m_sim.reset();
    SerialPort::clearExtraPorts();
}

void TestLowLatency::startProgram(bool typed)
{
    if (Window1* window = Window1::existing())
        window->close();
    QTRY_VERIFY(!Window1::existing());
    TestStartup::clearStore();
    QVERIFY(TestStartup::writeSettings({{"PortName", "/dev/ttyUSB0"},
                                        {"PortCheck", typed ? "true" : "false"},
                                        {"PortField", m_sim->slavePath()}}));
    if (typed) {
        // The listed row then leads nowhere: only the typed path can open.
        SerialPort::clearExtraPorts();
        SerialPort::addExtraPort("/dev/ttyUSB0", "/dev/q9-no-such-tty");
    }
    MessageBoxDriver boxes([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    App::instance()->Event_Open();
    QVERIFY(Window1::existing() && !Window1::existing()->mStartup);
}

void TestLowLatency::open(Opening opening)
{
    const int row = w()->SerialPortMenu->findText("/dev/ttyUSB0");
    switch (opening) {
    case Opening::PortMenu:
        attachQ9AsTtyUSB0(w(), m_sim->slavePath());
        break;
    case Opening::RefreshedList:
        QVERIFY(row >= 0);
        w()->m_Port = row;
        w()->RefreshPortButton_Action();
        break;
    case Opening::TypedPortBox:
        w()->PortField->setText(m_sim->slavePath());
        w()->PortCheck->setChecked(true);
        break;
    case Opening::TypedPortField:
        w()->PortField->setText(m_sim->slavePath());
        w()->PortField_LostFocus();
        break;
    case Opening::StartUpListed:
    case Opening::StartUpTyped:
        startProgram(opening == Opening::StartUpTyped);
        break;
    }
}

void TestLowLatency::everyOpenAsksForLowLatency_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::newRow("a row of the port menu chosen") << Opening::PortMenu;
    QTest::newRow("the port list refreshed") << Opening::RefreshedList;
    QTest::newRow("the typed port's box checked") << Opening::TypedPortBox;
    QTest::newRow("the typed port's field left after an edit") << Opening::TypedPortField;
    // Last: the program starts afresh for these.
    QTest::newRow("start-up, the saved row") << Opening::StartUpListed;
    QTest::newRow("start-up, the saved typed port") << Opening::StartUpTyped;
}

void TestLowLatency::everyOpenAsksForLowLatency()
{
    QFETCH(Opening, opening);
    if (opening == Opening::RefreshedList) {
        // Start from the line open through the menu; that open is not counted.
        open(Opening::PortMenu);
        QVERIFY(w()->Serial1->isOpen());
    } else if (opening == Opening::TypedPortField) {
        // The box checked with an empty field opens nothing.
        w()->PortField->setText(QString());
        w()->PortCheck->setChecked(true);
        QVERIFY(!w()->Serial1->isOpen());
    }
    g_driver.watch(m_sim->slavePath(), FakeDriver::Kind::Honours);
    open(opening);
    QVERIFY(Window1::existing()->Serial1->isOpen());

    // Once per open, the driver's other flags kept.
    QCOMPARE(g_driver.writes(), QList<int>{FakeDriver::kInitialFlags | ASYNC_LOW_LATENCY});
    // The line works as ever.
    QVERIFY(Window1::existing()->CheckQ9Version());
    QCOMPARE(Window1::existing()->MCUinstalledText->text(), QString("01.36"));
}

void TestLowLatency::refusingPortWorksAsBefore_data()
{
    QTest::addColumn<FakeDriver::Kind>("driver");
    QTest::addColumn<QList<int>>("writes");
    // A pty answers the read with ENOTTY: nothing is written.
    QTest::newRow("pseudo-terminal") << FakeDriver::Kind::None << QList<int>{};
    QTest::newRow("driver without low latency")
        << FakeDriver::Kind::RefusesWrite << QList<int>{FakeDriver::kInitialFlags | ASYNC_LOW_LATENCY};
}

void TestLowLatency::refusingPortWorksAsBefore()
{
    QFETCH(FakeDriver::Kind, driver);
    QFETCH(QList<int>, writes);
    Window1* window = w();
    window->PortCheck->setChecked(false);
    window->StatusField->clear();
    g_driver.watch(m_sim->slavePath(), driver);
    g_messages.clear();
    const QtMessageHandler usual = qInstallMessageHandler(collectMessage);
    const QStringList boxes = messageBoxesDuring([this] { open(Opening::PortMenu); });
    qInstallMessageHandler(usual);

    QVERIFY(window->Serial1->isOpen());
    QCOMPARE(g_messages, QStringList());
    QCOMPARE(g_driver.writes(), writes);
    // Nothing said about it.
    QCOMPARE(window->StatusField->toPlainText(), QString());
    QCOMPARE(boxes, QStringList());
    QVERIFY(window->CheckQ9Version());
    QCOMPARE(window->MCUinstalledText->text(), QString("01.36"));
    QVERIFY(m_sim->receivedBytes().contains("#RVM;"));
}

int main(int argc, char** argv)
{
    const std::unique_ptr<App> app = App::Start(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestLowLatency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lowlatency.moc"
