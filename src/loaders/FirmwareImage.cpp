// The firmware file's bytes, read once per load: the check, the checksum
// pass and the load pass all read this copy.
#include "loaders/MCULoader.h"

#include <QFile>
#include <QFileInfo>

namespace MCULoader {

bool ReadImage(const QString& path)
{
    m_abImage.clear();
    bs.reset();
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_abImage = file.readAll();
    // A read that stopped short is as bad as a file that cannot be read.
    if (file.error() != QFileDevice::NoError) {
        m_abImage.clear();
        return false;
    }
    return true;
}

void OpenImage()
{
    bs = std::make_unique<QBuffer>();
    bs->setData(m_abImage);
    bs->open(QIODevice::ReadOnly);
}

void ReleaseImage()
{
    bs.reset();
    m_abImage.clear();
}

}
