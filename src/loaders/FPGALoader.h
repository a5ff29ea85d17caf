#pragma once

#include <QString>
#include <QtGlobal>

// The FPGA image loader: the image file of FPGA Globals::m_FPGA_ix, whole,
// through the MCU's FPGA pass-through in 531-byte numbered blocks.
namespace FPGALoader {

inline quint16 m_dwBlockCurrent = 0;      // number of the data block being composed
inline quint32 m_dwHighLoadAddress = 0;   // the image file's length

bool Load();
bool Verify(const QString& name);
bool Load2(const QString& name);
bool EnterDownloadMode();
bool ComposeBlock();
void ComposePostLoadReset();
bool WriteBlockToRadio(const quint8* block, quint32 length, const QString& answerSet);

}
