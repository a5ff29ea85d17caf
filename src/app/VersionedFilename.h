#pragma once

#include <QString>

// The bare file name of the newest firmware file of each item in the firmware
// folder, as listed there, or "-" when the folder holds none. Empty until the
// first folder scan.
namespace VersionedFilename {
inline QString m_mstrPath;   // MCU    "q9m....hex"
inline QString m_sstrPath;   // SVGA   "q9s....hex"
inline QString m_0strpath;   // FPGA 0 "q9f00_....bin"
inline QString m_1strPath;   // FPGA 1
inline QString m_2strpath;   // FPGA 2
inline QString m_3strpath;   // FPGA 3
inline QString m_4strPath;   // FPGA 4
}
