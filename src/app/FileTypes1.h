#pragma once

#include <QString>

// The file types of the configuration file, used as the restore dialog's filter.
namespace FileTypes1 {

struct FileType {
    QString name;
    QString extension;     // without the dot
    QString macType;
    QString macCreator;
    QString mimeType;
    bool imported = false;
    QString conformance;
};

inline FileType pQ9Config;
inline FileType pWindowsQ9Config;

// Fills both types; start-up does this before the application object exists.
void Register();

// "Q9 Configuration File;Windows Q9 Config File;"
QString All();

// The same types as an open-dialog name filter: "Q9 Configuration File (*.Q9Config)" ...
QString DialogFilter();

}
