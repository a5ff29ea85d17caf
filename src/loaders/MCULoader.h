#pragma once

#include "loaders/FirmwareImage.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <map>

// The MCU firmware loader, the Intel HEX reader it shares with the SVGA
// loader, and the state that all three loaders share: the firmware image
// read from its file, the last record read, the progress counters, the error code and the
// block transport's retry counter. Everything runs on the GUI thread.
namespace MCULoader {

// ---- shared loader state ----
// The firmware file is read once, when its load starts: every pass reads
// these bytes, so what was checked is what is sent, whatever happens to the
// file on the disk meanwhile.
inline FirmwareImage m_image;                    // the firmware file's bytes
inline FirmwareImage::Reader bs;                 // the pass reading m_image
inline std::array<quint8, 256> m_abData{};       // last record: data, then its checksum byte
inline quint8 m_bcb = 0;                         // byte count of the last record
inline quint16 m_wCheckSum = 0;                  // running sum of the current record's bytes
inline quint32 m_dwAddress = 0;                  // full address of the last data record
inline quint32 m_dwOffset = 0;                   // extended address of the current pass
inline bool m_fIsReadOK = false;                 // reading may go on in this pass
inline bool m_fIsEndOfFile = false;              // the end record of this pass was read
inline quint32 m_dwErrorCode = 0;
inline quint32 m_dwcbRead = 0;                   // characters read (progress value)
inline qint64 m_dwcbSumOfAllFiles = 0;           // file length less 100 (progress total)
inline quint32 m_dwCurrentBlockRetries = 0;      // failed sends of the current block
inline quint32 m_dwLoadAddress = 0;              // address of the block being built or sent
inline bool m_fComputingChecksum = false;        // blocks are summed, not sent
inline quint32 m_dwOverallChecksum = 0;          // sum of the data bytes placed into blocks
inline quint32 m_dwOverallCheckDWORD = 0;        // the MCU file's check word
inline QString tcResponse;                       // answer during a load-mode entry
// The bad-character box was shown in this pass: one is enough to say the
// file is damaged.
inline bool m_fBadCharacterShown = false;

// Error codes in m_dwErrorCode; only 0 means no failure.
inline constexpr quint32 kNoStartCharacter = 0xE200000B;
inline constexpr quint32 kUnexpectedRecordLength = 0xE200001A;
inline constexpr quint32 kZeroChecksumFailed = 0xE200001B;
inline constexpr quint32 kRecordOutOfOrder = 0xE200001C;
inline constexpr quint32 kBlocksOverlap = 0xE200001D;
inline constexpr quint32 kBlockNotAccepted = 1;

// Data records inside an address window must carry 16 bytes: each fills its
// place of a block.
inline constexpr quint8 kRecordLength = 16;
struct AddressWindow {
    quint32 low;
    quint32 high;          // included
    int recordsPerBlock;   // a block goes out at the address of its first record
};
inline constexpr AddressWindow kMcuWindow{0x4000, 0x557FF, 8};
inline constexpr AddressWindow kSvgaWindow{0x1D000000, 0x1D080000, 32};

// Characters a 16-byte data record takes in a file: ":", count, address,
// type, 32 digits, checksum, CR LF.
inline constexpr qint64 kHexRecordText = 1 + 2 + 4 + 2 + 2 * kRecordLength + 2 + 2;
// The longest Intel HEX firmware file taken, refused unread when longer: ten
// times the records that fill the larger window, the SVGA's 512 KiB (about
// 1.5 MB of text), leaves room for whatever else a file holds.
inline constexpr qint64 kMaxHexFileLength = 16 * 1024 * 1024;
static_assert(kMaxHexFileLength
              >= 10 * ((kSvgaWindow.high - kSvgaWindow.low + 1) / kRecordLength) * kHexRecordText);

// ---- the firmware image ----
// Reads the file at path into m_image unless it is longer than maxLength;
// false when it is no file, too long or cannot be read, with the image left
// empty. Says why in a status line, except for a missing file.
bool ReadImage(const QString& path, qint64 maxLength);
// Ends the load's use of the image: its bytes go, and bs with them.
void ReleaseImage();

// ---- Intel HEX reader ----
// bs := a fresh reader at the start of m_image, and the reader's state for
// reading it from there.
void StartPass();
// Reads records up to the next data record or the end record; false on a
// failure, which it reports.
bool ReadNext();
QString ReadChar();
quint8 ReadByte();
quint16 ReadWord();
quint8 NibbleToBin(const QString& digit);
// Reads the file at path as the image and checks it to its end record; the
// data records inside window must be 16 bytes long and follow each other
// within each block, and no two blocks may write the same address.
bool Verify(const QString& path, const AddressWindow& window);
// Verify on the file of that name in the firmware folder, with its lines.
bool ValidateIntelHex(const QString& name, const AddressWindow& window);
// The record just read lies in window and has another length than 16: says
// so and sets the error code.
bool RefusesRecordLength(const AddressWindow& window);
// The record just read, at place (from 0) of the block that starts at
// blockAddress, is not where the block puts it: says so and sets the error
// code.
bool RefusesRecordPlace(quint32 blockAddress, int place);
// The full blocks a file's check has met so far: start address to the
// address after the block's last byte.
using BlockExtents = std::map<quint32, quint32>;
// The block of window that starts at blockAddress would write an address
// that a block in written writes: says so and sets the error code.
// Otherwise adds it to written.
bool RefusesOverlap(BlockExtents& written, quint32 blockAddress, const AddressWindow& window);

// ---- block transport ----
bool WriteBlockToRadio(const quint8* block, quint32 length, const QString& answerSet);

// ---- MCU load ----
bool Load();
bool VerifyOverallChecksum();
bool Load2(const QString& name);
bool EnterDownloadMode();
bool ComposeBlock();
void ComposePostLoadReset();

}
