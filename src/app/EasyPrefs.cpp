#include "app/EasyPrefs.h"

#include "platform/NumberFormat.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace EasyPrefs {

namespace {
QString preferencesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

int find(const QString& key)
{
    for (int i = 1; i < prefNames.size(); ++i)
        if (prefNames[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString chopLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    // An editor that doubled the carriage returns must not turn "Tab" into a
    // second key beside the program's own: no value ends in one.
    while (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
}

void InitPrefFile(const QString& fileName)
{
    const QString folder = preferencesFolder();
    prefFile = QDir(folder).filePath(fileName);
    QFile file(prefFile);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return;   // unreadable: every getter gives its default
        // The end is tested only before a key line, so an odd last key gets an empty value.
        while (!file.atEnd()) {
            prefNames.append(chopLineEnd(file.readLine()));
            prefItems.append(file.atEnd() ? QString() : chopLineEnd(file.readLine()));
        }
        return;
    }
    QDir().mkpath(folder);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

QString GetPrefString(const QString& key, const QString& defaultValue)
{
    const int i = find(key);
    return i < 0 ? defaultValue : prefItems[i];
}

qint64 GetPrefNumber(const QString& key, qint64 defaultValue)
{
    const QString text = GetPrefString(key, QString::number(defaultValue));
    const double value = std::trunc(NumberFormat::Val(text));
    // Out-of-range text saturates instead of overflowing.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

bool GetPrefBoolean(const QString& key, bool defaultValue)
{
    const QString text = GetPrefString(key, defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

void SetPrefString(const QString& key, const QString& value)
{
    // The file holds one value per line: a value with a line break would
    // split into a stray key and shift every setting after it. Keep the old one.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || key.contains(QLatin1Char('\n'))
        || key.contains(QLatin1Char('\r')))
        return;
    const int i = find(key);
    if (i >= 0) {
        prefItems[i] = value;
        return;
    }
    prefNames.append(key);
    prefItems.append(value);
}

void SetPrefNumber(const QString& key, qint64 value)
{
    SetPrefString(key, QString::number(value));
}

void SetPrefBoolean(const QString& key, bool value)
{
    SetPrefString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool WritePrefsFile()
{
    if (prefFile.isEmpty())
        return false;
    QByteArray text;
    for (int i = 1; i < prefNames.size(); ++i) {
        text += prefNames[i].toUtf8() + '\n';
        text += prefItems[i].toUtf8() + '\n';
    }
    QSaveFile file(prefFile);
    // Unbuffered, so a failing write is seen here and not lost in a late flush
    // that would still let a short file replace the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

}
