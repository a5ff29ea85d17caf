#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

class QSaveFile;
class SerialPort;

// Saving the Q9's configuration memory to a CRC-checked text file and
// writing such a file back. This part holds what needs no window: the file
// writer and reader, the memory commands and the exchange; the save and the
// restore that drive them with dialogs and the progress window are in
// ConfigSave.cpp and ConfigRestore.cpp.
namespace SaveRestoreQ9Config {

inline constexpr int kPageCount = 16;
inline constexpr int kPageSize = 256;
inline constexpr int kMemorySize = kPageCount * kPageSize;
// Largest block of one command and one data line.
inline constexpr int kBlockSize = 32;
// A line's 32 bytes must fit in its page.
inline constexpr int kLastLineOffset = kPageSize - kBlockSize;
// Sends of one read command before the save gives up.
inline constexpr int kReadAttempts = 6;
// Polls of one exchange before it counts as unanswered.
inline constexpr int kReplyPolls = 200;
inline constexpr int kPollMs = 10;
// The Q9 takes this long to restart after a restore.
inline constexpr int kRestartWaitMs = 20000;

inline const QString kExtension = QStringLiteral(".Q9Config");

using LineBuffer = std::array<quint8, kBlockSize>;
using MemoryImage = std::array<std::array<quint8, kPageSize>, kPageCount>;

// ---- module state ----
// The file the save is writing; replaces the chosen file only when committed.
inline QSaveFile* filestream = nullptr;
inline QString m_ErrorText;
// The restore reads the file once; both of its passes read these characters.
inline QString FileInstream;
inline qsizetype m_InstreamPosition = 0;
inline QString strLine;
inline bool m_fCrcLineFound = false;
inline bool m_fCrcVerified = false;
inline MemoryImage m_bytearray{};
inline std::array<quint16, kPageCount> m_maxOffset{};
// The value the last CRC line checked carried.
inline quint32 m_dwStoredCrc = 0;
// The first data line of the pass that cannot be written as it stands
// (unreadable, outside the memory, or leaving bytes undescribed); empty when none.
inline QString m_strRefusedLine;

// ---- the file ----
// Advances the CRC over text, then writes it and CR LF to filestream.
bool WriteLine(const QString& text);
void CalcCrc32(const QString& text);
// "20240131T142305.Q9Config" for the local time now.
QString CreateTimeStampedFilename();
bool isDigit(const QString& text);
// The last line of a file whose lines so far gave the running CRC.
QString CrcLine();
// name, with ".Q9Config" added unless it ends so in any letter case.
QString WithExtension(const QString& name);

// ---- memory commands ----
QString FormatERCommand(quint8 page, quint8 offset, quint8 count);
QString FormatEWCommand(quint8 page, quint8 offset, quint8 count, const quint8* data);
QString ByteArrayToHex(const quint8* data, quint8 count);
// Sends command and returns the answer once its last byte is ";", or empty
// text when none came within the poll limit; processes events meanwhile.
QString SendCommandGetResponse(SerialPort& port, const QString& command);
void ResetMcu(SerialPort& port);
// The answer to a read command is the echo, count bytes as hexadecimal
// digits and a checksum pair that sums to zero with the fields and the data.
bool IsGoodReadReply(const QString& command, const QString& reply, quint8 page, quint8 offset, quint8 count);
// The answer to a write command that the Q9 refused.
bool IsRefusal(const QString& reply);

// ---- reading a file ----
// Takes the file's bytes for the passes that follow.
void SetInstream(const QByteArray& contents);
// Back to the start of the file, with the image, counts, CRC and flags cleared.
void BeginPass();
bool GetLine();
bool IsCrc32();
bool DoCrcLine();
bool IsMem();
bool DoMemLine(bool store);
bool ParseMem2Line(quint8& page, quint8& offset, LineBuffer& data);
bool ParseByte(const QString& text, quint8& value);
bool HexPairToBin(const QString& text, quint8& value);
bool NibbleToBin(const QString& text, quint8& value);

// ---- the save and the restore (with their windows) ----
bool Save();
bool SaveCreationTime();
bool SaveQ9UtilRevisionInfo();
bool SaveFirmwareRevisionInfo();
bool SaveEEPROMData();
bool Restore();
bool RestoreData(bool write);

}
