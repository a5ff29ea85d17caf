#pragma once

class QImage;

// The pictures built into the program.
namespace Pictures {

// Placeholder for the Q9's screen until a capture brings a real one.
const QImage& sample();

// The program's 48 x 48 icon; its transparent corners are its mask.
const QImage& icon48();

// Contents icons of the help viewer: closed chapter, open chapter, page.
const QImage& bookblue();
const QImage& bookblueopen();
const QImage& docwhite();

}
