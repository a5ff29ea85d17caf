#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/ProgramRunner.h"
#include "update/FirmwareServer.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

bool Window1::ShowReleaseNotes()
{
    const QFileInfo notes(Globals::m_FolderPath + FirmwareServer::kNotesName);
    if (QDir::isRelativePath(Globals::m_FolderPath) || !notes.isFile()) {
        QMessageBox::warning(this, QString(), QStringLiteral("ERROR: File not found! (q9fwnotes.rtf)"));
        return true;
    }
    // Detached, so a viewer that stays open never holds up the program. The
    // path is absolute and goes as one argument, so no folder name can be
    // taken for an option.
    ProgramRunner::StartDetached(QStringLiteral("xdg-open"), {notes.absoluteFilePath()});
    return true;
}
