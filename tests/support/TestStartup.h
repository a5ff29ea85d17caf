#pragma once

// Gets the main window's start-up ready in a test: the help folder shipped
// with the program and a settings file in which the agreement was accepted.
// Call before the first Window1::instance(). Each test program has a home
// and settings folder of its own (tests/CMakeLists.txt).

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStandardPaths>
#include <QString>

namespace TestStartup {

using Settings = SettingsFile::Pairs;

inline QString settingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral(".Q9UtilPrefs"));
}

// Writes the settings file afresh: "First" 1, then the pairs given.
inline bool writeSettings(const Settings& settings = {}, bool agreed = true)
{
    return SettingsFile::write(settingsPath(), settings, agreed);
}

// Forgets what an earlier start-up of this test program read.
inline void clearStore()
{
    EasyPrefs::prefFile.clear();
    EasyPrefs::prefNames = QStringList{QString()};
    EasyPrefs::prefItems = QStringList{QString()};
}

inline bool prepare(const Settings& settings = {})
{
    Globals::appHelpFolder = QStringLiteral(Q9_HELP_FOLDER);
    clearStore();
    return writeSettings(settings);
}

}
