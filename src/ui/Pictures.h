#pragma once

class QImage;

// The pictures built into the program.
namespace Pictures {

// Placeholder for the Q9's screen until a capture brings a real one.
const QImage& sample();

// The program's 48 x 48 icon; its transparent corners are its mask.
const QImage& icon48();

}
