#pragma once

#include "tester/CaptureBuffer.h"

#include <QByteArray>
#include <QtGlobal>

// The screen capture in progress: its state and the assembly of the picture
// as the Q9's answer to "#BMP;" arrives.
namespace ImagePage {

// 0: no capture runs; 1: a capture is receiving and takes every arriving byte.
inline qint64 m_bitmapReadState = 0;
// Every byte received for the current capture, in arrival order.
inline CaptureBuffer BMPmemoryBlock;
// The chunk just read from the serial port, raw.
inline QByteArray m_ImageData;
// A complete picture was received; "Save As" is offered only then.
inline bool m_imageAvailable = false;
// The watchdog's failure message is open: an answer that completes meanwhile
// must not end the capture's busy mark, since a close waiting for that mark
// would take the window, and the message on it, away.
inline bool m_failureMessageOpen = false;

// Takes m_ImageData as the next chunk of the answer.
void ProcessBMP();

// The capture marks the program busy while it receives (nothing else may
// talk to the Q9 then) and clears the mark when it ends, once.
void BeginReceiving();
void EndReceiving();

}
