#pragma once

#include <QString>
#include <QStringList>

// Where the maker's firmware lives and how curl is run to reach it.
namespace FirmwareServer {

// The maker's anonymous FTP server.
inline const QString kDefaultAddress = QStringLiteral("ftp://ftp.vantrell.com");
// Set to "ftp://host[:port]" to fetch from another server; read at each
// download and never stored in the settings file.
inline constexpr const char* kAddressVariable = "Q9_FIRMWARE_SERVER";

// Appended to every address, so a mirror holds the same folder.
inline const QString kFolder = QStringLiteral("/Q9/firmware/");
// The release notes, fetched with the firmware into its folder and opened from there.
inline const QString kNotesName = QStringLiteral("q9fwnotes.rtf");

// The server in use: the variable's value when set, else the default.
QString Address();
// The firmware folder on the server, and a file in it.
QString FolderLocation(const QString& address);
QString FileLocation(const QString& address, const QString& name);

// /usr/bin/curl, else curl from PATH; empty when there is none.
QString CurlProgram();

// Lists the server's firmware folder, one bare name a line.
QStringList ListingArguments(const QString& address);
// Fetches the named files into the working directory, each under its own
// name. curl stops at the first failure and deletes a file it could not
// fetch whole, so every file it leaves arrived complete.
QStringList FetchArguments(const QString& address, const QStringList& names);

// What a listing may hold: a real firmware folder lists a few dozen names,
// so a longer one comes from a broken or hostile server.
inline constexpr qint64 kListingLimitBytes = 4 * 1024 * 1024;

// Seconds curl may spend connecting, and may go on without receiving a byte.
inline constexpr int kConnectSeconds = 20;
inline constexpr int kStallSeconds = 30;

}
