/*
 * Simulates a paged byte memory that is read and written through checksummed hexadecimal text
 * commands, with faults that can be set for chosen blocks. read() and write() both hand the
 * command to parse(), which yields a block only when its form, checksum and range hold; the code
 * after it relies on that and does not check the range again. Both then test for silence before
 * they look at other faults. read() builds its reply in answer(), while write() stores the data
 * and records where they went. Faults and written blocks are keyed by the block's start as
 * address() computes it.
 */
#include "ConfigMemory.h"

#include <algorithm>

namespace q9sim {

namespace {
constexpr int kHeader = 3; // "#ER" / "#EW"

std::optional<int> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

std::optional<quint8> hexByte(const QByteArray& text, int at)
{
    if (at + 2 > text.size())
        return std::nullopt;
    const auto high = hexValue(text[at]);
    const auto low = hexValue(text[at + 1]);
    if (!high || !low)
        return std::nullopt;
    return quint8(*high * 16 + *low);
}

quint8 zeroSum(int page, int offset, int count, const QByteArray& data)
{
    unsigned sum = unsigned(page + offset + count);
    for (char c : data)
        sum += quint8(c);
    // For page 1, offset 32, count 16 and no data the sum is 49, so the result is 256 - 49 = 207
    // (CF). A sum that is already a multiple of 256 gives 256 here, which the cast turns into 0.
    return quint8(0x100 - (sum & 0xFF));
}

int address(int page, int offset)
{
    return page * ConfigMemory::kPageSize + offset;
}
}

ConfigMemory::ConfigMemory()
{
    m_memory.fill(0xFF);
}

QByteArray ConfigMemory::bytes() const
{
    return QByteArray(reinterpret_cast<const char*>(m_memory.data()), kSize);
}

void ConfigMemory::setBytes(const QByteArray& image)
{
    // A shorter image leaves the bytes after it as they were; a longer one is cut at kSize.
    std::copy_n(image.constData(), std::min<qsizetype>(image.size(), kSize), m_memory.begin());
}

void ConfigMemory::injectReadFault(int page, int offset, ReadFault fault, int times)
{
    m_readFaults[address(page, offset)] = {fault, times};
}

void ConfigMemory::setSilentFrom(int page, int offset)
{
    m_silentFrom = address(page, offset);
}

void ConfigMemory::refuseWriteAt(int page, int offset)
{
    m_refusedWrites.push_back(address(page, offset));
}

void ConfigMemory::clearFaults()
{
    m_readFaults.clear();
    m_silentFrom = -1;
    m_refusedWrites.clear();
}

std::optional<ConfigMemory::Block> ConfigMemory::parse(const QByteArray& command, bool withData) const
{
    if (!command.endsWith(';'))
        return std::nullopt;
    const auto page = hexByte(command, kHeader);
    const auto offset = hexByte(command, kHeader + 2);
    const auto count = hexByte(command, kHeader + 4);
    if (!page || !offset || !count)
        return std::nullopt;
    const int dataLength = withData ? 2 * *count : 0;
    // Header, three field pairs, the data, then the checksum pair and ";": a read has 3 + 6 + 0 +
    // 3 = 12 characters, a write of two bytes 16. The exact match also refuses data that disagree
    // with the count.
    if (command.size() != kHeader + 6 + dataLength + 3)
        return std::nullopt;
    Block block{*page, *offset, *count, {}};
    for (int i = 0; i < (withData ? *count : 0); ++i) {
        const auto value = hexByte(command, kHeader + 6 + 2 * i);
        if (!value)
            return std::nullopt;
        block.data.append(char(*value));
    }
    const auto checksum = hexByte(command, kHeader + 6 + dataLength);
    if (!checksum || *checksum != zeroSum(block.page, block.offset, block.count, block.data))
        return std::nullopt;
    // A block may end exactly at its page's end but not cross it: offset 240 with count 16 passes,
    // with count 17 it is refused.
    if (block.page >= kPages || block.count < 1 || block.count > kMaxBlock || block.offset + block.count > kPageSize)
        return std::nullopt;
    return block;
}

bool ConfigMemory::silent(const Block& block) const
{
    // Only the block's start counts, so a block that starts below the limit and reaches past it is
    // still answered.
    return m_silentFrom >= 0 && address(block.page, block.offset) >= m_silentFrom;
}

QByteArray ConfigMemory::hex(const QByteArray& bytes) const
{
    const QByteArray text = bytes.toHex();
    return m_lowerCase ? text : text.toUpper();
}

QByteArray ConfigMemory::answer(const Block& block, std::optional<ReadFault> fault) const
{
    Block shown = block;
    // The offset wraps within the page: 240 + 16 becomes 0 of the same page. The checksum is
    // computed for the block shown, so only the echoed offset gives the fault away.
    if (fault == ReadFault::WrongEcho)
        shown.offset = (block.offset + block.count) % kPageSize;
    const QByteArray data = bytes().mid(address(shown.page, shown.offset), shown.count);
    QByteArray fields;
    fields.append(char(shown.page)).append(char(shown.offset)).append(char(shown.count));
    QByteArray dataText = hex(data);
    quint8 checksum = zeroSum(shown.page, shown.offset, shown.count, data);
    if (fault == ReadFault::BadChecksum) {
        checksum = quint8(checksum + 1);
    } else if (fault == ReadFault::ShortReply) {
        dataText.chop(2);
    } else if (fault == ReadFault::NonHexZeroSum) {
        // Letters that a reader taking non-digits as 0 would add up to nothing.
        dataText = QByteArray(2 * shown.count, 'Z');
        checksum = zeroSum(shown.page, shown.offset, shown.count, QByteArray(shown.count, '\0'));
    }
    return "#ER" + hex(fields) + dataText + hex(QByteArray(1, char(checksum))) + ';';
}

std::optional<QByteArray> ConfigMemory::read(const QByteArray& command)
{
    const std::optional<Block> block = parse(command, false);
    if (!block)
        return std::nullopt;
    if (silent(*block))
        return QByteArray();
    std::optional<ReadFault> fault;
    const auto rule = m_readFaults.find(address(block->page, block->offset));
    if (rule != m_readFaults.end()) {
        fault = rule->second.fault;
        // With times at 2 the first two reads are spoiled and the second removes the rule. The
        // fault is copied out before this, since erasing ends the iterator's life. A silent read
        // returns earlier and uses up nothing.
        if (rule->second.times > 0 && --rule->second.times == 0)
            m_readFaults.erase(rule);
    }
    return answer(*block, fault);
}

std::optional<QByteArray> ConfigMemory::write(const QByteArray& command)
{
    const std::optional<Block> block = parse(command, true);
    if (!block)
        return std::nullopt;
    if (silent(*block))
        return QByteArray();
    const int at = address(block->page, block->offset);
    if (std::find(m_refusedWrites.begin(), m_refusedWrites.end(), at) != m_refusedWrites.end())
        return std::nullopt;
    std::copy(block->data.begin(), block->data.end(), m_memory.begin() + at);
    m_written.push_back(at);
    return QByteArrayLiteral("#EW;");
}

} // namespace q9sim
