#pragma once

// The Q9's configuration memory (EEPROM): 16 pages of 256 bytes, read with
// "#ERppoocckk;" and written with "#EWppoocc<data>kk;", where kk makes the
// byte sum of the fields (and data) zero. What a restart does not touch.

#include <QByteArray>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace q9sim {

class ConfigMemory {
public:
    static constexpr int kPages = 16;
    static constexpr int kPageSize = 256;
    static constexpr int kSize = kPages * kPageSize;
    static constexpr int kMaxBlock = 32;

    // How the device spoils its answer to one read command.
    enum class ReadFault {
        BadChecksum,   // checksum pair one off
        ShortReply,    // last data pair missing, still ended by ";"
        WrongEcho,     // the answer for the next block instead
        NonHexZeroSum, // data letters that are no hexadecimal digits, checksum as for zeros
    };

    ConfigMemory(); // erased: every byte 0xFF

    QByteArray bytes() const;
    void setBytes(const QByteArray& image); // 4096 bytes
    quint8 byte(int page, int offset) const { return m_memory[page * kPageSize + offset]; }

    // Answers with lower-case hexadecimal letters.
    void setLowerCase(bool lower) { m_lowerCase = lower; }

    // The read of the block at page/offset gets the fault times times (forever when negative).
    void injectReadFault(int page, int offset, ReadFault fault, int times = -1);
    // From the block at page/offset on, reads and writes go unanswered.
    void setSilentFrom(int page, int offset);
    // The write of the block at page/offset is refused with "#;".
    void refuseWriteAt(int page, int offset);
    void clearFaults();

    // The blocks written, as page * 256 + offset, in order.
    const std::vector<int>& writtenBlocks() const { return m_written; }

    // Each takes a whole command, ";" included; no value means "#;", an empty
    // one silence.
    std::optional<QByteArray> read(const QByteArray& command);
    std::optional<QByteArray> write(const QByteArray& command);

private:
    struct Block {
        int page = 0;
        int offset = 0;
        int count = 0;
        QByteArray data;
    };
    // Fields, data (for a write) and checksum checked; no value when malformed.
    std::optional<Block> parse(const QByteArray& command, bool withData) const;
    QByteArray answer(const Block& block, std::optional<ReadFault> fault) const;
    QByteArray hex(const QByteArray& bytes) const;
    bool silent(const Block& block) const;

    std::array<quint8, kSize> m_memory;
    bool m_lowerCase = false;
    struct FaultCount {
        ReadFault fault;
        int times;
    };
    std::map<int, FaultCount> m_readFaults;
    int m_silentFrom = -1;
    std::vector<int> m_refusedWrites;
    std::vector<int> m_written;
};

} // namespace q9sim
