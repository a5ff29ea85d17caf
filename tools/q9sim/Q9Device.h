#pragma once

// What a Q9 does with the characters it hears, one at a time, and what it
// answers. Knows nothing of the line: the rate, timing and faults belong to
// Q9Simulator, which feeds only the bytes the device could hear.

#include "ConfigMemory.h"

#include <QByteArray>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace q9sim {

class LoaderProtocol;

enum class Mode { MainFirmware, BootLoader };

enum class Item { Mcu, Svga, Fpga0, Fpga1, Fpga2, Fpga3, Fpga4 };
inline constexpr int kItemCount = 7;

// The boot loader runs at this rate whatever the main firmware's rate is.
inline constexpr int kBootLoaderRate = 38400;

// A revision the device reports as "99.99" means the item is not there.
inline constexpr int kRevisionAbsent = 9999;

// Formats a revision held as hundredths: 136 gives "01.36".
QByteArray revisionText(int hundredths);

class Q9Device {
public:
    // One command the device took in and the bytes it answers with.
    // An empty answer means the device stays quiet.
    struct Exchange {
        QByteArray command;
        QByteArray answer;
        int delayMs = 0; // the device's own working time before it answers
    };

    Q9Device();
    ~Q9Device();

    // The firmware load protocols (LoaderProtocol.h).
    LoaderProtocol& loader() { return *m_loader; }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    void setRevision(Item item, int hundredths) { m_revisions[index(item)] = revisionText(hundredths); }
    void setRevisionText(Item item, const QByteArray& data) { m_revisions[index(item)] = data; }
    QByteArray revisionData(Item item) const;

    bool svgaPresent() const { return m_svgaPresent; }
    void setSvgaPresent(bool present) { m_svgaPresent = present; }

    // What each mode answers to "=".
    void setProbeAnswer(Mode mode, const QByteArray& answer) { m_probeAnswer[mode == Mode::BootLoader] = answer; }
    QByteArray probeAnswer(Mode mode) const { return m_probeAnswer[mode == Mode::BootLoader]; }

    // How often "#RST;" restarted the device.
    int restartCount() const { return m_restarts; }

    // The configuration memory; a restart keeps it.
    ConfigMemory& configMemory() { return m_configMemory; }

    // Takes one character; returns the exchange it completes, if any.
    std::optional<Exchange> hear(char c);

private:
    static int index(Item item) { return int(item); }

    std::optional<Exchange> hearMainFirmware(char c);
    std::optional<Exchange> hearBootLoader(char c);
    Exchange dispatch(const QByteArray& command);

    // Handlers of the main firmware's "#...;" commands. Each gets the whole
    // command, ";" included, and returns no value when it refuses it.
    using Handler = std::optional<QByteArray> (Q9Device::*)(const QByteArray& command);
    struct Route {
        QByteArray prefix;
        Handler handle;
    };
    std::optional<QByteArray> readRevision(const QByteArray& command);
    std::optional<QByteArray> restart(const QByteArray& command);
    std::optional<QByteArray> readConfig(const QByteArray& command) { return m_configMemory.read(command); }
    std::optional<QByteArray> writeConfig(const QByteArray& command) { return m_configMemory.write(command); }
    std::optional<QByteArray> startLoad(const QByteArray& command);
    friend class LoaderProtocol;
    std::unique_ptr<LoaderProtocol> m_loader;
    std::optional<QByteArray> captureScreen(const QByteArray& command);

    std::vector<Route> m_routes;

    Mode m_mode = Mode::MainFirmware;
    std::array<QByteArray, kItemCount> m_revisions;
    bool m_svgaPresent = true;
    std::array<QByteArray, 2> m_probeAnswer;

    // The main firmware collects a command from "#" to ";".
    QByteArray m_command;
    bool m_inCommand = false;
    int m_restarts = 0;
    ConfigMemory m_configMemory;
};

} // namespace q9sim
