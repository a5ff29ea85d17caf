/*
 * Plays the device's side of three firmware loads, one character at a time. A load begins in
 * start(), or with "D" in the boot loader, and hear() then claims each character until the load
 * ends. The SVGA load first goes through a handshake in which each stage unlocks the next; all
 * three then meet in beginBlocks() and hearBlockByte(), which collects a full block, judges it and
 * stores its data by address. The final block leads to finish(), which updates the device. The
 * received data outlive the load and are cleared only when the next load of the same target begins
 * its blocks.
 */
#include "LoaderProtocol.h"

#include <utility>

namespace q9sim {

namespace {

constexpr quint32 kMcuFinalAddress = 0xFFFFFFF5;
constexpr quint32 kSvgaFinalAddress = 0x8FFFFFFF;
constexpr quint32 kFpgaFinalNumber = 0xFFFF;

// Bytes of the image each data block carries, after its address or number.
constexpr int kMcuData = 128;
constexpr int kSvgaData = 512;
constexpr int kFpgaData = 512;

// The FPGA image's header: its length word at 0 counts the bytes after the
// header; the word at 352 names the FPGA.
constexpr int kFpgaHeaderLength = 528;
constexpr int kFpgaIndexOffset = 352;
constexpr int kFpgaCount = 5;

const QByteArray kReset = "#RST;";
const QByteArray kSyncAnswer = "V3";
// Any two characters do for the pass-through's greeting; nothing reads it.
const QByteArray kPassThroughAnswer = "OK";

quint32 byteAt(const QByteArray& bytes, int i)
{
    // Through unsigned char, because a plain char of 80 or more may be negative and would spread
    // its sign over the upper bits when shifted and joined.
    return static_cast<unsigned char>(bytes[i]);
}

quint32 bigEndian32(const QByteArray& bytes)
{
    return byteAt(bytes, 0) << 24 | byteAt(bytes, 1) << 16 | byteAt(bytes, 2) << 8 | byteAt(bytes, 3);
}

quint32 littleEndian32(const QByteArray& bytes, int at = 0)
{
    return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8 | byteAt(bytes, at + 2) << 16 | byteAt(bytes, at + 3) << 24;
}

quint32 littleEndian16(const QByteArray& bytes)
{
    return byteAt(bytes, 0) | byteAt(bytes, 1) << 8;
}

bool sumsToZero(const QByteArray& block)
{
    // The checksum byte is part of the block, so a good block adds up to a multiple of 256.
    unsigned sum = 0;
    for (char c : block)
        sum += static_cast<unsigned char>(c);
    return (sum & 0xFF) == 0;
}

int blockLength(LoadTarget target)
{
    switch (target) {
    case LoadTarget::Mcu:
        return LoaderProtocol::kMcuBlockLength;
    case LoadTarget::Svga:
        return LoaderProtocol::kSvgaBlockLength;
    case LoadTarget::Fpga:
        break;
    }
    return LoaderProtocol::kFpgaBlockLength;
}

// Where the block's data go, and whether it is the final block.
struct Placement {
    quint32 address;
    QByteArray data;
    bool final;
};

Placement placementOf(LoadTarget target, const QByteArray& block)
{
    switch (target) {
    case LoadTarget::Mcu: {
        const quint32 address = bigEndian32(block);
        return {address, block.mid(4, kMcuData), address == kMcuFinalAddress};
    }
    case LoadTarget::Svga: {
        const quint32 address = littleEndian32(block);
        return {address, block.mid(4, kSvgaData), address == kSvgaFinalAddress};
    }
    case LoadTarget::Fpga:
        break;
    }
    const quint32 number = littleEndian16(block);
    return {number * kFpgaData, block.mid(2, kFpgaData), number == kFpgaFinalNumber};
}

Q9Device::Exchange answer(char heard, const QByteArray& bytes, int delayMs = 0)
{
    return {QByteArray(1, heard), bytes, delayMs};
}

} // namespace

void LoaderProtocol::clearFaults()
{
    m_refusals.clear();
    m_silentFrom = -1;
    m_eraseAnswer = "A";
    m_echoesDownload = true;
    m_staysInBootLoader = false;
}

QByteArray LoaderProtocol::memory(LoadTarget target, quint32 address, qsizetype length) const
{
    QByteArray bytes(length, char(0xFF));
    // In 64 bits, since address + length may pass the top of the 32-bit address range and would
    // wrap to a small number.
    const qint64 end = qint64(address) + length;
    for (const auto& [at, data] : m_memory[int(target)]) {
        // Copies only the part where block and request overlap. For a request of 200 bytes at 100
        // and a 128-byte block at 128, from is 128 and to is 256, which fills places 28 to 155 of
        // the result. Without an overlap from is not below to and the loop does nothing.
        const qint64 from = std::max<qint64>(at, address);
        const qint64 to = std::min<qint64>(qint64(at) + data.size(), end);
        for (qint64 i = from; i < to; ++i)
            bytes[i - address] = data[i - at];
    }
    return bytes;
}

QByteArray LoaderProtocol::fpgaImage(int index) const
{
    return index >= 0 && index < kFpgaCount ? m_fpgaImages[index] : QByteArray();
}

std::optional<QByteArray> LoaderProtocol::start(const QByteArray& command, Q9Device& device)
{
    if (command == "#LDM;") {
        // The main firmware hands over to the boot loader and says nothing.
        device.setMode(Mode::BootLoader);
        return QByteArray();
    }
    if (command == "#LDS;") {
        m_target = LoadTarget::Svga;
        m_stage = Stage::SvgaSync;
        m_lastBytes.clear();
        return kPassThroughAnswer;
    }
    if (command == "#LDF;") {
        beginBlocks(LoadTarget::Fpga);
        return QByteArray("D");
    }
    return std::nullopt;
}

void LoaderProtocol::abort()
{
    m_stage = Stage::Idle;
    m_block.clear();
    m_lastBytes.clear();
}

void LoaderProtocol::abandonMcuLoad()
{
    // Tests the target as well as the stage, because m_target keeps its last value after a load
    // has ended.
    if (m_stage == Stage::Blocks && m_target == LoadTarget::Mcu)
        abort();
}

// True means the character is used up, even when it completes no exchange; the caller must then
// not treat it as a command. While no load is under way everything but the boot loader's "D" is
// left to the device.
bool LoaderProtocol::hear(char c, Q9Device& device, std::optional<Q9Device::Exchange>& exchange)
{
    if (m_stage == Stage::Idle) {
        // The boot loader's download command; its "=" is the device's own.
        if (device.mode() != Mode::BootLoader || c != 'D')
            return false;
        beginBlocks(LoadTarget::Mcu);
        if (m_echoesDownload)
            exchange = answer(c, "D");
        return true;
    }
    // An MCU load is left out, so there "#RST;" is taken as block data. For the others this test
    // must see every character, handshake included, to keep m_lastBytes current.
    if (m_target != LoadTarget::Mcu && heardReset(c)) {
        abort();
        device.restart({});
        return true;
    }
    exchange = m_stage == Stage::Blocks ? hearBlockByte(c, device) : hearSvgaHandshake(c);
    return true;
}

bool LoaderProtocol::heardReset(char c)
{
    // m_lastBytes is a window over the last five characters. hear() calls this before c joins
    // m_block, so a block that opens with "#RST;" has 4 characters stored when the ";" arrives. At
    // any other size the five characters lie elsewhere and stay data.
    m_lastBytes.append(c);
    if (m_lastBytes.size() > kReset.size())
        m_lastBytes.remove(0, 1);
    // Inside a block these are data; only at a block's start do they reset.
    return m_lastBytes == kReset && (m_stage != Stage::Blocks || m_block.size() == kReset.size() - 1);
}

std::optional<Q9Device::Exchange> LoaderProtocol::hearSvgaHandshake(char c)
{
    switch (c) {
    case 'U':
        // "U" is answered at every handshake stage but moves on only from the first, so a repeated
        // "U" does not undo progress.
        if (m_stage == Stage::SvgaSync)
            m_stage = Stage::SvgaUnlock;
        return answer(c, kSyncAnswer);
    case '=':
        if (m_stage != Stage::SvgaUnlock)
            return std::nullopt;
        m_stage = Stage::SvgaErase;
        return answer(c, kSyncAnswer);
    case 'E':
        if (m_stage != Stage::SvgaErase)
            return std::nullopt;
        // After any other answer the stage stays, so "D" is ignored until an "E" succeeds.
        if (m_eraseAnswer == "A")
            m_stage = Stage::SvgaDownload;
        return answer(c, m_eraseAnswer, m_eraseTimeMs);
    case 'D':
        if (m_stage != Stage::SvgaDownload)
            return std::nullopt;
        beginBlocks(LoadTarget::Svga);
        return m_echoesDownload ? std::optional(answer(c, "D")) : std::nullopt;
    default:
        return std::nullopt;
    }
}

void LoaderProtocol::beginBlocks(LoadTarget target)
{
    m_target = target;
    m_stage = Stage::Blocks;
    m_block.clear();
    // Clears the window too, so characters from before the blocks cannot complete a reset inside
    // them.
    m_lastBytes.clear();
    m_blockIndex = 0;
    m_sendsOfBlock = 0;
    m_memory[int(target)].clear();
    m_blocks[int(target)].clear();
}

bool LoaderProtocol::refusesNow(bool finalBlock) const
{
    const int block = finalBlock ? kFinalBlock : m_blockIndex;
    for (const Refusal& refusal : m_refusals) {
        // m_sendsOfBlock is the number of sends already refused: with times at 2 it is 0 and 1 for
        // the refused sends, and the third is accepted. A send refused for its checksum counts as
        // well.
        if (refusal.block == block && (refusal.times < 0 || m_sendsOfBlock < refusal.times))
            return true;
    }
    return false;
}

std::optional<Q9Device::Exchange> LoaderProtocol::hearBlockByte(char c, Q9Device& device)
{
    m_block.append(c);
    if (m_block.size() < blockLength(m_target))
        return std::nullopt;
    const QByteArray block = std::exchange(m_block, QByteArray());
    m_blocks[int(m_target)].append(block);

    const Placement placement = placementOf(m_target, block);
    // Silence and refusal are both settled here, before m_blockIndex moves on, so they apply to
    // the block just received. A silent block is still judged and stored; only the reply is
    // withheld.
    const bool silent = m_silentFrom >= 0 && m_blockIndex >= m_silentFrom;
    const bool accepted = sumsToZero(block) && !refusesNow(placement.final);
    const QByteArray reply = placement.final ? (accepted ? "B" : "F") : (accepted ? "A" : "N");
    if (!accepted) {
        ++m_sendsOfBlock;
    } else if (placement.final) {
        finish(device);
    } else {
        m_memory[int(m_target)][placement.address] = placement.data;
        ++m_blockIndex;
        m_sendsOfBlock = 0;
    }
    if (silent)
        return std::nullopt;
    return Q9Device::Exchange{block, reply, 0};
}

void LoaderProtocol::finish(Q9Device& device)
{
    const LoadTarget target = m_target;
    // Set before the early returns below, so the load is over even when the device stays in its
    // boot loader or the FPGA header is rejected. In those cases no revision changes.
    m_stage = Stage::Idle;
    Item item = Item::Mcu;
    if (target == LoadTarget::Mcu) {
        if (m_staysInBootLoader)
            return;
        device.setMode(Mode::MainFirmware);
    } else if (target == LoadTarget::Svga) {
        item = Item::Svga;
    } else {
        // The device learns the FPGA and the image length from the header.
        const QByteArray header = memory(LoadTarget::Fpga, 0, kFpgaHeaderLength);
        const int index = int(littleEndian32(header, kFpgaIndexOffset));
        // If no block covered this word, memory() gives FF for it and the index becomes -1, which
        // is rejected here.
        if (index < 0 || index >= kFpgaCount)
            return;
        const qint64 length = qint64(littleEndian32(header)) + kFpgaHeaderLength;
        qint64 received = 0;
        for (const auto& [at, data] : m_memory[int(LoadTarget::Fpga)])
            received = std::max<qint64>(received, qint64(at) + data.size());
        // The header's length is only a claim, so the image is cut at the end of the data that
        // arrived. A length word of 10000 gives 10528 bytes, or 8192 if nothing beyond that was
        // received.
        m_fpgaImages[index] = memory(LoadTarget::Fpga, 0, std::min(length, received));
        item = Item(int(Item::Fpga0) + index);
    }
    if (const std::optional<int> after = m_revisionAfterLoad[int(item)])
        device.setRevision(item, *after);
}

} // namespace q9sim
