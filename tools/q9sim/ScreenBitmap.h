#pragma once

// The Q9's answer to "#BMP;": its 480 x 272 screen as an 8-bit BMP with a
// full colour table, 131,638 bytes, nothing before it. The screen shows a
// test card: 16 x 16 tiles of 30 x 17 pixels, tile n in colour n, every
// colour of the table different, so a picture turned, shifted or cut short
// never matches it.

#include <QByteArray>
#include <QtGlobal>

namespace q9sim {

inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 272;
inline constexpr int kScreenBitmapSize = 14 + 40 + 256 * 4 + kScreenWidth * kScreenHeight;

// The colour of the screen's pixel (x, y), y counted from the top, as 0xRRGGBB.
quint32 screenColour(int x, int y);

// The whole answer.
QByteArray screenBitmap();

} // namespace q9sim
