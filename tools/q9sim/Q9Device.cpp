/*
 * Turns single characters into commands and answers for a device with two modes. hear() offers
 * each character to the loader first and passes on what it declines to the handler of the current
 * mode. The main firmware gathers a command up to ";" and dispatch() finds its handler by prefix;
 * the boot loader answers only the probe. An exchange with an empty answer means silence, while a
 * handler that returns no value leads to the refusal text.
 */
#include "Q9Device.h"

#include "LoaderProtocol.h"
#include "ScreenBitmap.h"

#include <QtGlobal>

#include <utility>

namespace q9sim {

namespace {
// Longer runs without ";" overflow the command buffer and are dropped.
constexpr qsizetype kMaxCommandLength = 256;

const QByteArray kRefusal = "#;";
}

QByteArray revisionText(int hundredths)
{
    // Keeps the text at five characters: 105 gives "01.05", and anything above 9999 gives "99.99",
    // which reads as absent.
    hundredths = qBound(0, hundredths, kRevisionAbsent);
    return QByteArray::number(hundredths / 100).rightJustified(2, '0') + '.'
        + QByteArray::number(hundredths % 100).rightJustified(2, '0');
}

Q9Device::Q9Device() : m_loader(std::make_unique<LoaderProtocol>())
{
    m_routes = {
        {"#RV", &Q9Device::readRevision},
        {"#RST;", &Q9Device::restart},
        {"#ER", &Q9Device::readConfig},
        {"#EW", &Q9Device::writeConfig},
        {"#LD", &Q9Device::startLoad},
        {"#BMP;", &Q9Device::captureScreen},
    };
    setRevision(Item::Mcu, 136);
    setRevision(Item::Svga, 105);
    setRevision(Item::Fpga0, 112);
    setRevision(Item::Fpga1, 107);
    setRevision(Item::Fpga2, 103);
    setRevision(Item::Fpga3, 101);
    setRevision(Item::Fpga4, 100);
    setProbeAnswer(Mode::MainFirmware, "Q9");
    setProbeAnswer(Mode::BootLoader, "q9");
}

// Defined here because the unique_ptr needs the complete LoaderProtocol to delete it, and the
// header only declares that class.
Q9Device::~Q9Device() = default;

void Q9Device::setMode(Mode mode)
{
    m_mode = mode;
    // Every mode change drops a load under way, so a load has to begin after the switch.
    m_loader->abort();
    // A restart forgets any half-received command.
    m_command.clear();
    m_inCommand = false;
}

QByteArray Q9Device::revisionData(Item item) const
{
    if (item == Item::Svga && !m_svgaPresent)
        return revisionText(kRevisionAbsent);
    return m_revisions[index(item)];
}

std::optional<Q9Device::Exchange> Q9Device::hear(char c)
{
    std::optional<Exchange> loading;
    if (m_loader->hear(c, *this, loading))
        return loading;
    return m_mode == Mode::BootLoader ? hearBootLoader(c) : hearMainFirmware(c);
}

std::optional<Q9Device::Exchange> Q9Device::hearMainFirmware(char c)
{
    if (!m_inCommand) {
        // Between commands only "#" and the probe mean anything; the ";" of
        // the rate probe just closes whatever came before.
        if (c == '#') {
            m_inCommand = true;
            m_command = QByteArray(1, c);
        } else if (c == '=') {
            return Exchange{QByteArray(1, c), probeAnswer(Mode::MainFirmware)};
        }
        return std::nullopt;
    }
    m_command.append(c);
    if (c == ';') {
        m_inCommand = false;
        // The command is moved out first because a handler may call setMode(), which clears
        // m_command while dispatch() still needs the text for its result.
        return dispatch(std::exchange(m_command, QByteArray()));
    }
    if (m_command.size() > kMaxCommandLength) {
        m_inCommand = false;
        m_command.clear();
    }
    return std::nullopt;
}

std::optional<Q9Device::Exchange> Q9Device::hearBootLoader(char c)
{
    if (c == '=')
        return Exchange{QByteArray(1, c), probeAnswer(Mode::BootLoader)};
    return std::nullopt;
}

Q9Device::Exchange Q9Device::dispatch(const QByteArray& command)
{
    for (const Route& route : m_routes) {
        // The first matching prefix decides, and its refusal is final. Prefixes that end in ";"
        // match just that one command, since a command ends at its first ";".
        if (command.startsWith(route.prefix)) {
            if (std::optional<QByteArray> answer = (this->*route.handle)(command))
                return {command, *answer};
            break;
        }
    }
    return {command, kRefusal};
}

std::optional<QByteArray> Q9Device::readRevision(const QByteArray& command)
{
    static const std::pair<const char*, Item> queries[] = {
        {"#RVM;", Item::Mcu},
        {"#RVS;", Item::Svga},
        {"#RVF00;", Item::Fpga0},
        {"#RVF01;", Item::Fpga1},
        {"#RVF02;", Item::Fpga2},
        {"#RVF03;", Item::Fpga3},
        {"#RVF04;", Item::Fpga4},
    };
    for (const auto& [query, item] : queries) {
        // The answer repeats the query with the revision put before the ";": "#RVM;" gives
        // "#RVM01.36;" for revision 136.
        if (command == query)
            return command.chopped(1) + revisionData(item) + ';';
    }
    return std::nullopt;
}

std::optional<QByteArray> Q9Device::startLoad(const QByteArray& command)
{
    return m_loader->start(command, *this);
}

// The device restarts into its main firmware and says nothing.
std::optional<QByteArray> Q9Device::restart(const QByteArray&)
{
    ++m_restarts;
    setMode(Mode::MainFirmware);
    return QByteArray();
}

std::optional<QByteArray> Q9Device::captureScreen(const QByteArray&)
{
    return screenBitmap();
}

} // namespace q9sim
