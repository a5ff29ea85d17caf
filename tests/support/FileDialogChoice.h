#pragma once

// Chooses a file in Qt's own file dialog as a user who types its path does.
// selectFile() leaves the name field alone once the field has the focus,
// which the dialog gives it at some moment after it is shown.

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

inline bool chooseInFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    return true;
}
