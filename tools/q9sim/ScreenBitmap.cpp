/*
 * Builds the test-card bitmap byte by byte in memory, and gives the colour of a single pixel from
 * the same two helpers, so the picture and screenColour() cannot disagree. A pixel's position
 * gives a tile number, which is written as the pixel's byte and points into the colour table
 * written before the rows. Numbers go out low byte first whatever the host's byte order, as BMP
 * requires.
 */
#include "ScreenBitmap.h"

namespace q9sim {

namespace {

constexpr int kTileWidth = 30;
constexpr int kTileHeight = 17;
constexpr int kTilesAcross = kScreenWidth / kTileWidth;   // 16
constexpr int kColours = 256;
constexpr int kPixelOffset = 14 + 40 + kColours * 4;

// Whole-number division picks the tile: (35, 20) gives 1 * 16 + 1 = 17. The last pixel, (479,
// 271), gives 15 * 16 + 15 = 255, which still fits one byte.
int colourIndex(int x, int y)
{
    return (y / kTileHeight) * kTilesAcross + x / kTileWidth;
}

// Red and green step across the table, blue runs the other way.
quint32 paletteColour(int index)
{
    const quint32 red = quint32(index & 0x0F) * 17;
    const quint32 green = quint32(index >> 4) * 17;
    const quint32 blue = quint32(255 - index);
    return red << 16 | green << 8 | blue;
}

void put16(QByteArray& bytes, quint32 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray& bytes, quint32 value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

} // namespace

quint32 screenColour(int x, int y)
{
    return paletteColour(colourIndex(x, y));
}

QByteArray screenBitmap()
{
    QByteArray bytes;
    bytes.reserve(kScreenBitmapSize);
    // File header.
    bytes.append("BM");
    put32(bytes, kScreenBitmapSize);
    put32(bytes, 0);
    put32(bytes, kPixelOffset);
    // Information header.
    put32(bytes, 40);
    put32(bytes, kScreenWidth);
    put32(bytes, kScreenHeight);
    put16(bytes, 1);
    put16(bytes, 8);
    put32(bytes, 0);
    put32(bytes, kScreenWidth * kScreenHeight);
    put32(bytes, 2835);
    put32(bytes, 2835);
    put32(bytes, kColours);
    put32(bytes, 0);
    // Colour table: blue, green, red, zero.
    for (int i = 0; i < kColours; ++i) {
        const quint32 rgb = paletteColour(i);
        bytes.append(char(rgb & 0xFF));
        bytes.append(char((rgb >> 8) & 0xFF));
        bytes.append(char((rgb >> 16) & 0xFF));
        bytes.append('\0');
    }
    // Rows from the bottom of the screen up.
    for (int y = kScreenHeight - 1; y >= 0; --y) {
        // A row is 480 bytes, a multiple of four, so BMP's row padding is not needed.
        for (int x = 0; x < kScreenWidth; ++x)
            bytes.append(char(colourIndex(x, y)));
    }
    return bytes;
}

} // namespace q9sim
