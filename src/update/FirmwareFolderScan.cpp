/*
 * Finds the newest local file for each firmware item and shows the result in the version table.
 * The scan first settles on a folder, falling back to a default under the home folder, then passes
 * one sorted name list to the revision search for each row of kFirmwareItems. The revision digits
 * go into the window's members and the file names into the strings the rows point to, so both stay
 * available after the scan ends.
 */
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/NumberFormat.h"
#include "update/FirmwareItems.h"
#include "update/FolderPaths.h"
#include "update/RevisionNumber.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kInvalidFolder = QStringLiteral("The firmware folder path is invalid.  It will be set to the default.");
const QString kNoDefaultFolder = QStringLiteral(
    "Unable to create default folder.. Something appears to wrong with your hard drive!! "
    "You may be out of disk space.");
const QString kMissing = QStringLiteral("missing");
const QString kNoFile = QStringLiteral("-");

// A relative path is refused because it would depend on the program's working directory.
bool folderIsUsable(const QString& path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    return QFileInfo::exists(path);
}

void warn(Window1* window, const QString& text)
{
    Beep::Beep();
    QMessageBox::warning(window, QString(), text);
}

// Every entry of the folder, sub-folders and hidden names included. Sorted,
// so that a tie between equal revisions falls the same way on every file system.
QStringList listFolder(const QString& path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Unsorted);
    names.sort(Qt::CaseSensitive);
    return names;
}

}

// When no folder can be settled on, it returns early and leaves the revisions, file names and
// buttons as the previous scan set them.
void Window1::Checklocalfiles()
{
    if (!folderIsUsable(Globals::m_FolderPath)) {
        warn(this, kInvalidFolder);
        const QString home = QDir::homePath();
        if (home.isEmpty() || !QFileInfo(home).isDir()) {
            warn(this, kNoDefaultFolder);
            return;
        }
        // mkdir creates one level and no parents, so the order matters. Its results are ignored
        // because it also returns false for a folder that already exists; the isDir test below
        // decides.
        QDir(home).mkdir(FolderPaths::kVantrellFolder);
        QDir(home).mkdir(FolderPaths::kDefaultFirmwareFolder);
        Globals::m_FolderPath = FolderPaths::StoredForm(QDir(home).filePath(FolderPaths::kDefaultFirmwareFolder));
        // Whatever the creation gave, only a folder that is there now is scanned.
        if (!QFileInfo(Globals::m_FolderPath).isDir()) {
            warn(this, kNoDefaultFolder);
            return;
        }
    }
    // Done after the fallback, so the field shows the folder that is really scanned.
    FolderPath->setText(FolderPaths::DisplayForm(Globals::m_FolderPath));

    const QStringList names = listFolder(Globals::m_FolderPath);
    bool fileMissing = false;
    for (const FirmwareItem& item : kFirmwareItems) {
        qint64 index = 0;
        // A reference to the window's member, so the assignment updates the value that
        // cURLGetNewVersion compares with the server's revisions.
        QString& revision = this->*item.revision;
        revision = GetNewestVersion(QString::fromLatin1(item.prefix), names, index,
                                    QString::fromLatin1(item.extension));
        QLabel* available = this->*item.availableLabel;
        QCheckBox* check = this->*item.check;
        QLabel* checkLabel = this->*item.checkLabel;
        if (!revision.isEmpty()) {
            available->setText(NumberFormat::Format(RevisionNumber::Value(revision), QStringLiteral("00\\.00")));
            check->setEnabled(true);
            checkLabel->setEnabled(true);
            *item.fileName = names.at(index);
        } else {
            available->setText(kMissing);
            // Unchecked as well as disabled, so an item without a file does not stay selected from
            // an earlier scan.
            check->setChecked(false);
            check->setEnabled(false);
            checkLabel->setEnabled(false);
            *item.fileName = kNoFile;
            fileMissing = true;
        }
    }
    // A load of the whole set needs every file; the buttons come back through
    // the item choice, the load start and the revision comparison.
    if (fileMissing) {
        SendQ9Button->setEnabled(false);
        SendQ9AllButton->setEnabled(false);
    }
}

// Returns the digits of the highest revision, or an empty string when nothing matches. In that
// case index is left untouched, so the caller must test the result before using it.
QString Window1::GetNewestVersion(const QString& prefix, const QStringList& fileNames, qint64& index,
                                  const QString& extension)
{
    QString best;
    // Starting from zero means a file whose revision evaluates to zero is never chosen.
    double bestValue = 0;
    for (qint64 position = 0; position < fileNames.size(); ++position) {
        const QString& name = fileNames.at(position);
        // The length test keeps prefix and extension from overlapping, so the length given to mid
        // below cannot be negative.
        if (name.size() < prefix.size() + extension.size() || !name.startsWith(prefix, Qt::CaseInsensitive)
            || !name.endsWith(extension, Qt::CaseInsensitive))
            continue;
        // For "q9m0123.hex" with prefix "q9m" and extension ".hex", 11 - 3 - 4 leaves the four
        // characters "0123".
        const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - extension.size());
        const double value = RevisionNumber::Value(digits);
        // Strictly greater: of equal revisions the first listed stays.
        if (value > bestValue) {
            best = digits;
            bestValue = value;
            index = position;
        }
    }
    return best;
}
