// The folder group of the Firmware page: a typed folder, "Default", "Browse"
// and "Check Versions Now".
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/TabPanel.h"
#include "ui/dialogs/MyYesWindow.h"
#include "update/FolderPaths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QChar kReturnKey(13);
const QChar kEnterKey(3);
const QChar kTabKey(9);

using FolderPaths::kDefaultFirmwareFolder;

using FolderPaths::DisplayForm;
using FolderPaths::StoredForm;

// The candidate keeps the typed levels apart with ":"; a typed path is taken
// from the root, so an existing folder is found whether or not it was typed
// with a leading "/". An empty candidate names nothing, so it is asked about
// and then refused.
bool namesExistingFolder(const QString& candidate, QString& storedPath)
{
    if (candidate.isEmpty())
        return false;
    const QFileInfo info(u'/' + QString(candidate).replace(u':', u'/'));
    if (!info.isDir())
        return false;
    storedPath = StoredForm(QDir(info.absoluteFilePath()));
    return true;
}

// Walks down from the root, creating each level that is missing. False when a
// level cannot be created or is not a folder.
bool buildFolder(const QString& candidate, QDir& reached)
{
    const QStringList pieces = QString(candidate).replace(u'\\', u':').split(u':');
    QDir folder(QStringLiteral("/"));
    for (const QString& piece : pieces) {
        // An empty piece (leading, doubled or trailing separator) stays where it is.
        if (piece.isEmpty())
            continue;
        if (!folder.exists(piece) && !folder.mkdir(piece))
            return false;
        if (!folder.cd(piece))
            return false;
    }
    reached = folder;
    return true;
}

}

bool Window1::FolderPath_KeyDown(const QString& key)
{
    const bool changed = FolderPath->text().compare(Globals::m_FolderPath, Qt::CaseInsensitive) != 0;
    if (key == kReturnKey || key == kEnterKey) {
        if (changed && RefuseWhileBusy())
            return true;
        if (changed)
            CheckFolderPath();
        TabPanel1->setFocus();
        return true;
    }
    if (key == kTabKey) {
        if (changed && !RefuseWhileBusy())
            CheckFolderPath();
        return false;
    }
    return false;
}

void Window1::CheckFolderPath()
{
    const QString candidate = FolderPath->text().replace(u'/', u':');

    QString existing;
    if (namesExistingFolder(candidate, existing)) {
        Globals::m_FolderPath = existing;
        return;
    }

    MyYesWindow* question = MyYesWindow::instance();
    question->LabelText->setText(QStringLiteral("The folder path entered does not exist") + u'\n'
                                 + QStringLiteral("Do you want to create this folder?"));
    question->LabelText2->setText(candidate);
    question->exec();

    if (!m_MyYesWindowResponse || candidate.isEmpty()) {
        FolderPath->setText(DisplayForm(Globals::m_FolderPath));
        return;
    }

    QDir reached;
    if (!buildFolder(candidate, reached)) {
        MyMsgBox(QStringLiteral("Cannot create folder!") + u'\n' + QStringLiteral("Invalid Path!"));
        return;
    }
    Globals::m_FolderPath = StoredForm(reached);
    Checklocalfiles();
}

void Window1::DefaultButton_Action()
{
    if (RefuseWhileBusy())
        return;
    const QString home = QDir::homePath();
    if (!home.isEmpty() && QFileInfo(home).isDir()) {
        // Not created here: the scan creates a missing default folder after telling the user.
        Globals::m_FolderPath = StoredForm(QDir(home).filePath(kDefaultFirmwareFolder));
        FolderPath->setText(DisplayForm(Globals::m_FolderPath));
    }
    Checklocalfiles();
    CheckQ9Version();
    CheckNewVersion();
}

void Window1::BrowseButton_Action()
{
    if (RefuseWhileBusy())
        return;
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    dialog.setDirectory(Globals::m_FolderPath);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        Globals::m_FolderPath = StoredForm(QDir(dialog.selectedFiles().constFirst()));
        FolderPath->setText(DisplayForm(Globals::m_FolderPath));
    }
    // Cancelled or not, the folder may have changed on disk since the last scan.
    Checklocalfiles();
    CheckNewVersion();
}

void Window1::GetRevButton_Action()
{
    if (RefuseWhileBusy())
        return;
    GetRevButton->setEnabled(false);
    Checklocalfiles();
    CheckQ9Version();
    CheckNewVersion();
    GetRevButton->setEnabled(true);
}
