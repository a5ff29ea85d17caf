#pragma once

#include <QByteArray>
#include <QImage>

// The bytes of one screen capture as they arrive, and the picture of the
// rows received so far. The Q9 answers "#BMP;" with an 8-bit BMP of its
// 480 x 272 screen: 1,078 bytes of headers and colour table, then 272 rows
// of 480 bytes. Nothing but bytes that arrived is ever decoded.
class CaptureBuffer {
public:
    static constexpr qsizetype kHeaderBytes = 1078;
    static constexpr qsizetype kRowBytes = 480;
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 272;
    static constexpr qsizetype kTotalBytes = kHeaderBytes + kRowBytes * kHeight;   // 131,638

    // A new, empty block for a capture; false when no memory can be had.
    bool Open();
    // Ends the capture; what arrived stays until the next Open.
    void Close();
    bool IsOpen() const { return m_open; }

    // Appends a chunk; returns the number of bytes received in all.
    qsizetype Append(const QByteArray& chunk);
    qsizetype Length() const { return m_bytes.size(); }
    const QByteArray& Bytes() const { return m_bytes; }

    // Complete rows received so far.
    qsizetype Rows() const;

    // Writes the byte count into the file-size field and the complete rows
    // into the height field, so the partial file reads as a picture of the
    // rows so far. Needs more than the headers.
    void PatchHeader();

    // The picture of the complete rows (PatchHeader first). Null when there
    // is no row yet, or when the headers would have the reader go past the
    // bytes that arrived, or the reader cannot make a picture of them.
    QImage Picture() const;

private:
    QByteArray m_bytes;
    bool m_open = false;
};
