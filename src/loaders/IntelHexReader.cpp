// The Intel HEX reader of the MCU and SVGA loaders: one record at a time,
// one byte at a time from the firmware image.
#include "loaders/MCULoader.h"

#include "app/Globals.h"
#include "loaders/LoadWindow.h"
#include "ui/main/Window1.h"

#include <QMessageBox>

#include <iterator>
#include <optional>

namespace MCULoader {

namespace {

enum RecordType : quint8 {
    kData = 0x00,
    kEndOfFile = 0x01,
    kExtendedSegmentAddress = 0x02,
    kStartSegmentAddress = 0x03,
    kExtendedLinearAddress = 0x04,
    kStartLinearAddress = 0x05,
};

const QString kEndRecordMissing = QStringLiteral("End File record was not found");
const QString kUnexpectedLength = QStringLiteral("intelHex unexpected record length");

// The data bytes each kind of record other than data holds: an address
// record built from a shorter one would take bytes left over from the last.
constexpr int kAddressBytes = 2;
constexpr int kStartAddressBytes = 4;

void showBadCharacter()
{
    QWidget* parent = LoadWindow::existing() ? static_cast<QWidget*>(LoadWindow::existing()) : Window1::existing();
    QMessageBox::warning(parent, QString(), QStringLiteral("ERROR: Bad character in BIN file"));
}

quint32 firstDataWord()
{
    return quint32(m_abData[0]) << 8 | m_abData[1];
}

int expectedLength(RecordType type)
{
    switch (type) {
    case kExtendedSegmentAddress:
    case kExtendedLinearAddress:
        return kAddressBytes;
    case kStartSegmentAddress:
    case kStartLinearAddress:
        return kStartAddressBytes;
    default:
        return 0;
    }
}

void endRecordMissing()
{
    Globals::SetStatusText(kEndRecordMissing, false);
    m_fIsReadOK = false;
}

}

// Must run before each pass over the image: a failure flag once cleared stays so, and an offset
// left from the last pass would shift the addresses that come before the first address record.
void StartPass()
{
    bs = m_image.reader();
    m_fIsReadOK = true;
    m_fIsEndOfFile = false;
    m_dwOffset = 0;
    m_fBadCharacterShown = false;
}

// Steps over line ends wherever they stand, even inside a record. At the end of the image it
// returns an empty string and clears m_fIsReadOK.
QString ReadChar()
{
    for (;;) {
        char c = 0;
        if (!bs.getChar(&c)) {
            endRecordMissing();
            ++m_dwcbRead;
            return QString();
        }
        if (c == '\r' || c == '\n')
            continue;
        ++m_dwcbRead;
        return QString(QChar::fromLatin1(c));
    }
}

// The value of one hexadecimal digit, A and a both giving 10. Anything else, the empty string from
// ReadChar included, gives 0, so callers must go by m_fIsReadOK and not by the value.
quint8 NibbleToBin(const QString& digit)
{
    const QChar c = digit.isEmpty() ? QChar() : digit.at(0);
    if (digit.size() == 1 && c >= u'0' && c <= u'9')
        return quint8(c.unicode() - u'0');
    if (digit.size() == 1 && c >= u'a' && c <= u'f')
        return quint8(c.unicode() - u'a' + 10);
    if (digit.size() == 1 && c >= u'A' && c <= u'F')
        return quint8(c.unicode() - u'A' + 10);
    if (!m_fBadCharacterShown) {
        m_fBadCharacterShown = true;
        showBadCharacter();
    }
    m_fIsReadOK = false;
    return 0;
}

quint8 ReadByte()
{
    // Read in a statement of its own because C++ does not fix the order in which the two operands
    // of | are evaluated.
    const quint8 high = NibbleToBin(ReadChar());
    const quint8 value = quint8(high << 4 | NibbleToBin(ReadChar()));
    // The sum may wrap in the longest record, 260 bytes, but 65536 is a multiple of 256, so the
    // low byte that ReadNext tests stays right.
    m_wCheckSum = quint16(m_wCheckSum + value);
    return value;
}

quint16 ReadWord()
{
    const quint16 high = ReadByte();
    return quint16(high << 8 | ReadByte());
}

// Reads on to the next data record or the end record, applying address records on the way. True
// with m_fIsEndOfFile clear means that m_dwAddress, m_bcb and m_abData describe a data record.
// After a failure, further calls fail too until StartPass.
bool ReadNext()
{
    for (;;) {
        m_wCheckSum = 0;
        if (!m_fIsReadOK)
            break;
        if (ReadChar() != u':') {
            Globals::SetStatusText(QStringLiteral("Expected start character \":\" not found"), false);
            m_fIsReadOK = false;
            m_dwErrorCode = kNoStartCharacter;
            break;
        }
        m_bcb = ReadByte();
        const quint16 recordAddress = ReadWord();
        const quint8 type = ReadByte();
        for (int i = 0; i < m_bcb; ++i)
            m_abData[i] = ReadByte();
        // The checksum byte goes behind the data, so m_abData needs room for 256 bytes: up to 255
        // of data and this one.
        m_abData[m_bcb] = ReadByte();
        // The bytes of a good record, checksum included, sum to 0 modulo 256: for :020000040800F2
        // that is 02 + 04 + 08 + F2 = 100 in hexadecimal.
        if ((m_wCheckSum & 0xFF) != 0) {
            Globals::SetStatusText(QStringLiteral("Intel Hex checksum verification failed"), false);
            m_fIsReadOK = false;
            break;
        }
        // Data records pass here whatever their length; RefusesRecordLength judges them once their
        // address is known. Types above the known ones are left to the switch's default.
        if (type != kData && type <= kStartLinearAddress && m_bcb != expectedLength(RecordType(type))) {
            Globals::SetStatusText(kUnexpectedLength, false);
            m_fIsReadOK = false;
            m_dwErrorCode = kUnexpectedRecordLength;
            break;
        }
        switch (type) {
        case kData:
            m_dwAddress = m_dwOffset + recordAddress;
            break;
        case kEndOfFile:
            m_fIsEndOfFile = true;
            break;
        case kExtendedSegmentAddress:
            // The word counts units of 16 bytes: 0x1000 gives the offset 0x10000.
            m_dwOffset = firstDataWord() << 4;
            break;
        case kExtendedLinearAddress:
            // The word is the upper half of the address: 0x0800 gives the offset 0x08000000, and a
            // data record at 0x1000 then lies at 0x08001000.
            m_dwOffset = firstDataWord() << 16;
            break;
        case kStartSegmentAddress:
        case kStartLinearAddress:
            break;
        default:
            Globals::SetStatusText(QStringLiteral("Intel Hex file contains an unrecognized record type"), false);
            m_fIsReadOK = false;
            break;
        }
        if (!m_fIsReadOK || m_fIsEndOfFile || type == kData)
            break;
    }
    if (m_fIsReadOK)
        m_dwErrorCode = 0;
    return m_fIsReadOK;
}

// Both ends of the window belong to it. Records outside it may have any length.
bool RefusesRecordLength(const AddressWindow& window)
{
    if (m_dwAddress < window.low || m_dwAddress > window.high || m_bcb == kRecordLength)
        return false;
    Globals::SetStatusText(kUnexpectedLength, false);
    m_dwErrorCode = kUnexpectedRecordLength;
    return true;
}

// The records of a block must follow one another without a gap: the one at place n starts n record
// lengths after the first, so a skipped or repeated record is refused.
bool RefusesRecordPlace(quint32 blockAddress, int place)
{
    if (m_dwAddress == blockAddress + quint32(place) * kRecordLength)
        return false;
    Globals::SetStatusText(QStringLiteral("intelHex record out of address order"), false);
    m_dwErrorCode = kRecordOutOfOrder;
    return true;
}

// Adds an accepted block to written, which maps its start to the address just after its end.
// Blocks that merely touch pass: with 0x80-byte blocks and one already at 0x100, a block at 0x180
// is accepted and one at 0x140 is refused, naming 0x140.
bool RefusesOverlap(BlockExtents& written, quint32 blockAddress, const AddressWindow& window)
{
    const quint32 end = blockAddress + quint32(window.recordsPerBlock) * kRecordLength;
    // The first address that an earlier block wrote as well, if any: the
    // block starting at or before this one may reach into it, the one
    // after it may start inside it.
    std::optional<quint32> shared;
    // The blocks in written never overlap one another, so looking at the two neighbours is enough.
    auto after = written.upper_bound(blockAddress);
    if (after != written.begin() && std::prev(after)->second > blockAddress)
        shared = blockAddress;
    else if (after != written.end() && after->first < end)
        shared = after->first;
    if (!shared) {
        written.emplace(blockAddress, end);
        return false;
    }
    Globals::SetStatusText(QStringLiteral("intelHex blocks overlap at address 0x")
                               + QString::number(*shared, 16).toUpper(),
                           false);
    m_dwErrorCode = kBlocksOverlap;
    return true;
}

bool Verify(const QString& path, const AddressWindow& window)
{
    // A file that cannot be read is as bad as one that fails the check.
    if (!ReadImage(path, kMaxHexFileLength))
        return false;
    StartPass();
    m_dwcbSumOfAllFiles = bs.size() - 100;
    // Where the blocks will put the records: the first record above the
    // window ends the data, those below it are skipped.
    bool dataEnded = false;
    int place = 0;
    quint32 blockAddress = 0;
    BlockExtents written;
    for (;;) {
        if (!ReadNext())
            return false;
        if (m_fIsEndOfFile)
            return true;
        if (RefusesRecordLength(window))
            return false;
        if (m_dwAddress > window.high)
            dataEnded = true;
        if (!dataEnded && m_dwAddress >= window.low) {
            if (place == 0)
                blockAddress = m_dwAddress;
            else if (RefusesRecordPlace(blockAddress, place))
                return false;
            // Returns to 0 with the last record of a block: at 8 records per block the places run
            // from 0 to 7.
            place = (place + 1) % window.recordsPerBlock;
            // Only a full block is sent, so only a full one writes.
            if (place == 0 && RefusesOverlap(written, blockAddress, window))
                return false;
        }
        // A file that ends without its end record was cut short.
        if (bs.atEnd()) {
            // Reached when the image stops right behind a data record; if a line end still
            // follows, the next ReadNext fails and writes this message too.
            endRecordMissing();
            return false;
        }
    }
}

// On success the checked bytes stay in m_image, ready for another StartPass.
bool ValidateIntelHex(const QString& name, const AddressWindow& window)
{
    const bool ok = Verify(Globals::m_FolderPath + name, window);
    const QString file = QStringLiteral(" firmware file \"") + name + u'"';
    if (ok)
        Globals::SetStatusText(Globals::m_strCaption + file + QStringLiteral(" verified"), true);
    else
        Globals::SetStatusText(QStringLiteral("Verification of ") + Globals::m_strCaption + file
                                   + QStringLiteral(" failed"),
                               false);
    return ok;
}

}
