#pragma once

#include <QDir>
#include <QString>

// How the program keeps and shows a folder.
namespace FolderPaths {

// The default folders, inside the user's home folder.
inline const QString kVantrellFolder = QStringLiteral("Vantrell");
inline const QString kFirmwareFolder = QStringLiteral("Q9_Firmware");
inline const QString kConfigurationFolder = QStringLiteral("Q9_Configuration");
inline const QString kDefaultFirmwareFolder = kVantrellFolder + u'/' + kFirmwareFolder;

// Stored paths are absolute and end in the separator: file names are
// appended to them directly.
inline QString StoredForm(const QDir& folder)
{
    QString path = folder.absolutePath();
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// What the folder field shows: every ":" of the stored path as "/".
inline QString DisplayForm(const QString& folderPath) { return QString(folderPath).replace(u':', u'/'); }

}
