#pragma once

#include "app/VersionedFilename.h"
#include "ui/main/Window1.h"

#include <QString>

class QCheckBox;
class QLabel;

// One row of the Firmware page's version table and everything the folder scan
// and the revision comparison keep for it. The rows are in table order: MCU,
// SVGA, FPGA 0 to 4.
struct FirmwareItem {
    const char* prefix;      // lower case, as the scan passes it
    const char* extension;
    QString Window1::*revision;          // revision digits of the chosen file
    QString* fileName;                   // in VersionedFilename
    QLabel* Window1::*installedLabel;
    QLabel* Window1::*availableLabel;
    QCheckBox* Window1::*check;
    QLabel* Window1::*checkLabel;
    bool Window1::*newFlag;
};

// FPGA n is row kFirstFpgaRow + n.
inline constexpr int kFirstFpgaRow = 2;
inline constexpr int kFpgaCount = 5;

inline const FirmwareItem kFirmwareItems[] = {
    {"q9m", ".hex", &Window1::hmcuVersion, &VersionedFilename::m_mstrPath, &Window1::MCUinstalledText,
     &Window1::MCUavailableText, &Window1::MCUcheck, &Window1::MCUText, &Window1::newMCUavailable},
    {"q9s", ".hex", &Window1::svgaVersion, &VersionedFilename::m_sstrPath, &Window1::SVGAinstalledText,
     &Window1::SVGAavailableText, &Window1::SVGAcheck, &Window1::SVGAText, &Window1::newSVGAavailable},
    {"q9f00_", ".bin", &Window1::fpga0Version, &VersionedFilename::m_0strpath, &Window1::FPGA0installedText,
     &Window1::FPGA0availableText, &Window1::FPGA0check, &Window1::FPGA0Text, &Window1::newFPGA0available},
    {"q9f01_", ".bin", &Window1::fpga1Version, &VersionedFilename::m_1strPath, &Window1::FPGA1installedText,
     &Window1::FPGA1availableText, &Window1::FPGA1check, &Window1::FPGA1Text, &Window1::newFPGA1available},
    {"q9f02_", ".bin", &Window1::fpga2Version, &VersionedFilename::m_2strpath, &Window1::FPGA2installedText,
     &Window1::FPGA2availableText, &Window1::FPGA2check, &Window1::FPGA2Text, &Window1::newFPGA2available},
    {"q9f03_", ".bin", &Window1::fpga3Version, &VersionedFilename::m_3strpath, &Window1::FPGA3installedText,
     &Window1::FPGA3availableText, &Window1::FPGA3check, &Window1::FPGA3Text, &Window1::newFPGA3available},
    {"q9f04_", ".bin", &Window1::fpga4Version, &VersionedFilename::m_4strPath, &Window1::FPGA4installedText,
     &Window1::FPGA4availableText, &Window1::FPGA4check, &Window1::FPGA4Text, &Window1::newFPGA4available},
};
