#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading what curl prints: the server's name list and the lines of a fetch.
namespace CurlOutput {

// The listing run's output without curl's progress bar, trimmed at both
// ends; a carriage return ends a line as a line feed does.
QString CleanListing(const QString& output);

// True when name is exactly prefix, decimal revision digits and extension
// (letter case ignored): such a name can neither glob, leave the folder,
// become an option nor stand for another file.
bool IsFirmwareName(const QString& name, const QString& prefix, const QString& extension);

// Index of the listed firmware name of the item with the highest revision
// (the first listed of equal ones), -1 when none; its digits in *digits.
// Entries are trimmed first, so CR LF lists read like LF lists.
qsizetype NewestListed(const QStringList& listing, const QString& prefix, const QString& extension,
                       QString* digits);

// Adds arrived output to data and returns the lines to handle now. A fetch
// keeps an unfinished last line in data for the next call; a listing takes
// every line, the last one included, and keeps the whole text in data.
QStringList TakeLines(QString& data, const QString& arrived, bool listing);

// curl's progress bar, which never goes into the log.
bool IsProgressLine(const QString& line);
// curl's line for a connection made.
bool IsConnectedLine(const QString& line);
// The name a "... BINARY mode data connection for NAME (N bytes)." reply
// announces (its ninth blank-separated field, trimmed); nothing for other
// lines and for a reply too short to hold one.
std::optional<QString> BinaryModeName(const QString& line);

}
