#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The settings store: a key line and a value line per setting, in the order
// the keys were first read or set; keys compared without regard to case.
// Read once at start, changed in memory, written whole at the end.
namespace EasyPrefs {

inline QString prefFile;                       // empty until InitPrefFile
// Position 0 holds an empty entry that is never looked up nor written.
inline QStringList prefNames{QString()};
inline QStringList prefItems{QString()};

// The file of that name in the user's preferences folder ($XDG_CONFIG_HOME,
// by default ~/.config); created empty when missing.
void InitPrefFile(const QString& fileName);

QString GetPrefString(const QString& key, const QString& defaultValue);
qint64 GetPrefNumber(const QString& key, qint64 defaultValue);
bool GetPrefBoolean(const QString& key, bool defaultValue);

// A key or value holding a line break is not stored: the key keeps its old value.
void SetPrefString(const QString& key, const QString& value);
void SetPrefNumber(const QString& key, qint64 value);
void SetPrefBoolean(const QString& key, bool value);

// Rewrites the file from memory. The new file replaces the old one only once
// it is completely written, so a failed write keeps the settings it held.
bool WritePrefsFile();

}
