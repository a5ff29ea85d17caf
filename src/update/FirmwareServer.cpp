#include "update/FirmwareServer.h"

#include "platform/Clock.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

// curl may sit up to a second in its wait before it opens a data connection,
// so even sped-up tests keep a few seconds.
constexpr long kShortestLimitSeconds = 3;

QString scaledSeconds(int seconds)
{
    return QString::number(std::max(kShortestLimitSeconds, std::lround(seconds / Clock::speedup())));
}

// Neither a stalled server nor one that never answers may hold the program for ever.
QStringList timeLimits()
{
    return {QStringLiteral("--connect-timeout"), scaledSeconds(FirmwareServer::kConnectSeconds),
            QStringLiteral("--speed-limit"),     QStringLiteral("1"),
            QStringLiteral("--speed-time"),      scaledSeconds(FirmwareServer::kStallSeconds)};
}

}

namespace FirmwareServer {

QString Address()
{
    QString address = qEnvironmentVariable(kAddressVariable).trimmed();
    while (address.endsWith(u'/'))
        address.chop(1);
    return address.isEmpty() ? kDefaultAddress : address;
}

QString FolderLocation(const QString& address) { return address + kFolder; }

QString FileLocation(const QString& address, const QString& name) { return FolderLocation(address) + name; }

QString CurlProgram()
{
    const QString installed = QStringLiteral("/usr/bin/curl");
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QStandardPaths::findExecutable(QStringLiteral("curl"));
}

QStringList ListingArguments(const QString& address)
{
    // No globbing: a location is taken as it is.
    return QStringList{QStringLiteral("-#"), QStringLiteral("-l"), QStringLiteral("--globoff")} + timeLimits()
           + QStringList{FolderLocation(address)};
}

QStringList FetchArguments(const QString& address, const QStringList& names)
{
    QStringList arguments{QStringLiteral("-#"), QStringLiteral("-v"), QStringLiteral("--globoff"),
                          QStringLiteral("--fail-early"), QStringLiteral("--remove-on-error")};
    arguments += timeLimits();
    for (const QString& name : names)
        arguments << QStringLiteral("-O") << FileLocation(address, name);
    return arguments;
}

}
