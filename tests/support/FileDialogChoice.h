#pragma once

// Chooses a file in Qt's own file dialog as a user who types its path does.
// selectFile() leaves the name field alone once the field has the focus,
// which the dialog gives it at some moment after it is shown.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

inline bool chooseInFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    return true;
}

// Chooses path in the next file dialog the code under test opens; found,
// when given, runs as the dialog is found, before the choice.
class NextFileDialogChoice : public QObject {
public:
    explicit NextFileDialogChoice(const QString& path, std::function<void()> found = {})
    {
        connect(&m_timer, &QTimer::timeout, this, [this, path, found] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_timer.stop();
            if (found)
                found();
            m_chosen = chooseInFileDialog(dialog, path);
        });
        m_timer.start(5);
    }
    bool chosen() const { return m_chosen; }

private:
    QTimer m_timer;
    bool m_chosen = false;
};
