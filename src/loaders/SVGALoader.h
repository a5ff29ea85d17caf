#pragma once

#include <QString>
#include <QtGlobal>

// The SVGA firmware loader: an Intel HEX file through the MCU's SVGA
// pass-through into the SVGA's boot loader, in 517-byte blocks. Its state is
// the loaders' shared state in MCULoader.
namespace SVGALoader {

bool Load();
bool Load2(const QString& name);
bool EnterDownloadMode();
bool ComposeBlock();
void ComposePostLoadReset();
bool WriteBlockToRadio(const quint8* block, quint32 length, const QString& answerSet);

}
