#include "update/CurlOutput.h"

#include "update/RevisionNumber.h"

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

constexpr int kNameField = 8;

}

namespace CurlOutput {

QString CleanListing(const QString& output)
{
    QString text = output;
    text.remove(u'#');
    text.remove(QStringLiteral(" 100.0%"));
    // While a slow server answers, curl redraws its bar with carriage returns
    // and the first name follows the last drawing on the same line.
    text.replace(u'\r', u'\n');
    return text.trimmed();
}

bool IsFirmwareName(const QString& name, const QString& prefix, const QString& extension)
{
    if (name.size() <= prefix.size() + extension.size() || !name.startsWith(prefix, Qt::CaseInsensitive)
        || !name.endsWith(extension, Qt::CaseInsensitive))
        return false;
    for (qsizetype i = prefix.size(); i < name.size() - extension.size(); ++i)
        if (!isDigit(name.at(i)))
            return false;
    return true;
}

qsizetype NewestListed(const QStringList& listing, const QString& prefix, const QString& extension,
                       QString* digits)
{
    qsizetype best = -1;
    double bestValue = 0;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        const QString entry = listing.at(i).trimmed();
        if (!IsFirmwareName(entry, prefix, extension))
            continue;
        const QString revision = entry.mid(prefix.size(), entry.size() - prefix.size() - extension.size());
        const double value = RevisionNumber::Value(revision);
        if (value > bestValue) {
            best = i;
            bestValue = value;
            if (digits)
                *digits = revision;
        }
    }
    return best;
}

QStringList TakeLines(QString& data, const QString& arrived, bool listing)
{
    if (listing)
        data = arrived;
    else
        data += arrived;
    QStringList lines = data.split(u'\n');
    if (!listing) {
        // What follows the last line feed is unfinished (empty after a final one).
        data = lines.takeLast();
    }
    return lines;
}

bool IsProgressLine(const QString& line) { return line.contains(u'#'); }

bool IsConnectedLine(const QString& line) { return line.contains(QLatin1String("connected"), Qt::CaseInsensitive); }

std::optional<QString> BinaryModeName(const QString& line)
{
    if (!line.contains(QLatin1String("BINARY mode data"), Qt::CaseInsensitive))
        return std::nullopt;
    // Every blank separates: two in a row enclose an empty field.
    const QStringList fields = line.split(u' ');
    if (fields.size() <= kNameField)
        return std::nullopt;
    return fields.at(kNameField).trimmed();
}

}
