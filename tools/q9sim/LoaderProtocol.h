#pragma once

// The Q9's firmware load protocols, as the device runs them:
// - the MCU boot loader (entered by "#LDM;"): "=" is answered "q9", "D" is
//   echoed, then 133-byte blocks (32-bit address high byte first, 128 data
//   bytes, checksum) until the final block at address FFFFFFF5, after which
//   the device restarts into its main firmware;
// - the SVGA boot loader behind the pass-through "#LDS;": "U" and "=" are
//   answered "V3", "E" erases the flash and answers "A", "D" is echoed, then
//   517-byte blocks (32-bit address low byte first, 512 data bytes, checksum)
//   until the final block at address 8FFFFFFF;
// - the FPGA pass-through "#LDF;", answered "D", then 531-byte blocks (16-bit
//   block number low byte first, 528 data bytes, checksum) until block FFFF.
// Every block is checked for its checksum and answered "A" or "N" ("B" or "F"
// for the final block). The data of the accepted blocks are kept by address
// or block number, so a test can compare what the device got with the file.

#include "Q9Device.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace q9sim {

enum class LoadTarget { Mcu, Svga, Fpga };

class LoaderProtocol {
public:
    static constexpr int kMcuBlockLength = 133;
    static constexpr int kSvgaBlockLength = 517;
    static constexpr int kFpgaBlockLength = 531;
    // Stands for the final block in refuseBlock().
    static constexpr int kFinalBlock = -1;

    // ---- how the device behaves ----
    // How long the SVGA boot loader takes to erase its flash before it answers "E".
    void setEraseTimeMs(int ms) { m_eraseTimeMs = ms; }
    // What "E" is answered with: "A" unless changed; anything else is an
    // erase that failed, an empty text no answer at all.
    void setEraseAnswer(const QByteArray& answer) { m_eraseAnswer = answer; }
    // Whether the boot loaders echo "D" (they do unless changed).
    void setEchoesDownload(bool echoes) { m_echoesDownload = echoes; }
    // Data block n of a load (0 is the first; kFinalBlock the final block)
    // is answered with a refusal its first times sends, every send when
    // times is negative.
    void refuseBlock(int block, int times = -1) { m_refusals.push_back({block, times}); }
    // From data block n on the device takes the blocks but answers nothing.
    void goSilentAtBlock(int block) { m_silentFrom = block; }
    // After the final block of an MCU load the device stays in its boot
    // loader instead of restarting.
    void setStaysInBootLoader(bool stays) { m_staysInBootLoader = stays; }
    // The revision the device reports for an item once a load of it has
    // ended with its final block; without one the revision stays.
    void setRevisionAfterLoad(Item item, int hundredths) { m_revisionAfterLoad[int(item)] = hundredths; }
    void clearFaults();

    // ---- what the device received ----
    // The bytes the accepted blocks wrote at address .. address + length - 1;
    // FF where no block wrote.
    QByteArray memory(LoadTarget target, quint32 address, qsizetype length) const;
    // The FPGA image of the last complete load of FPGA index (the index its
    // header names), as long as its header says; empty when none came.
    QByteArray fpgaImage(int index) const;
    // Every block received in the last load of the target, refused ones too.
    QList<QByteArray> blocks(LoadTarget target) const { return m_blocks[int(target)]; }

    // ---- the device's side, used by Q9Device ----
    // "#LDM;", "#LDS;" or "#LDF;" heard by the main firmware: the answer,
    // or no value for another "#LD" command.
    std::optional<QByteArray> start(const QByteArray& command, Q9Device& device);
    // Takes c while a load protocol owns the line; false leaves it to the
    // device's own handling.
    bool hear(char c, Q9Device& device, std::optional<Q9Device::Exchange>& exchange);
    // A restart ends any load under way.
    void abort();
    // The MCU boot loader gives up a load under way, a block half received
    // included, and waits at its prompt again; other loads go on.
    void abandonMcuLoad();

private:
    enum class Stage {
        Idle,          // no load under way
        SvgaSync,      // pass-through open, waiting for "U"
        SvgaUnlock,    // waiting for "="
        SvgaErase,     // waiting for "E"
        SvgaDownload,  // erased, waiting for "D"
        Blocks,        // taking blocks
    };
    struct Refusal {
        int block;
        int times;
    };

    std::optional<Q9Device::Exchange> hearSvgaHandshake(char c);
    std::optional<Q9Device::Exchange> hearBlockByte(char c, Q9Device& device);
    void beginBlocks(LoadTarget target);
    bool refusesNow(bool finalBlock) const;
    void keep(const QByteArray& block);
    void finish(Q9Device& device);
    // The MCU's pass-through still restarts the device on "#RST;".
    bool heardReset(char c);

    Stage m_stage = Stage::Idle;
    LoadTarget m_target = LoadTarget::Mcu;
    QByteArray m_block;
    QByteArray m_lastBytes;
    int m_blockIndex = 0;     // data blocks accepted in this load
    int m_sendsOfBlock = 0;   // refused sends of the block now expected

    int m_eraseTimeMs = 0;
    QByteArray m_eraseAnswer = "A";
    bool m_echoesDownload = true;
    std::vector<Refusal> m_refusals;
    int m_silentFrom = -1;
    bool m_staysInBootLoader = false;
    std::array<std::optional<int>, kItemCount> m_revisionAfterLoad;

    std::array<std::map<quint32, QByteArray>, 3> m_memory;
    std::array<QList<QByteArray>, 3> m_blocks;
    std::array<QByteArray, 5> m_fpgaImages;
};

} // namespace q9sim
