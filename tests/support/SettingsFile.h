#pragma once

// The program's settings file as tests read and write it: a key line and a
// value line per setting. Needs only Qt Core, so that a test of the built
// program can use it too.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

namespace SettingsFile {

using Pairs = QList<QPair<QString, QString>>;

// The pairs in file order; none when there is no file.
inline Pairs read(const QString& path)
{
    Pairs pairs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pairs;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 0; i + 1 < lines.size(); i += 2)
        pairs.append({QString::fromUtf8(lines[i]), QString::fromUtf8(lines[i + 1])});
    return pairs;
}

// The value saved under key (keys compared as the program does, without
// regard to letter case), or a text saying that there is none.
inline QString value(const QString& path, const QString& key)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("<no settings file>");
    for (const auto& [saved, value] : read(path))
        if (saved.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    return QStringLiteral("<no %1>").arg(key);
}

// Writes the file afresh: "First" 1 when agreed, then the pairs given.
inline bool write(const QString& path, const Pairs& pairs, bool agreed = true)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text;
    if (agreed)
        text += "First\n1\n";
    for (const auto& [key, value] : pairs)
        text += key.toUtf8() + '\n' + value.toUtf8() + '\n';
    return file.write(text) == text.size();
}

}
