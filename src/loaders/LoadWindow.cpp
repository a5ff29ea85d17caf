#include "loaders/LoadWindow.h"

#include <QTextEdit>

LoadWindow::LoadWindow()
{
    ActivityLog = new QTextEdit(this);
    ActivityLog->setReadOnly(true);
}

void LoadWindow::Event_Open() {}
