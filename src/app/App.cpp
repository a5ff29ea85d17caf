#include "app/App.h"

#include "app/Globals.h"
#include "ui/main/Window1.h"

#include <QDir>

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(ShortVersion());
    setApplicationName(QStringLiteral("Q9 Utility"));
}

QString App::ShortVersion() { return QStringLiteral("1.19.9.6"); }

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

void App::Event_Open()
{
    // Beside the program, not in the working folder.
    Globals::appHelpFolder = QDir(applicationDirPath()).filePath(QStringLiteral("Help"));
    // The main window's open step must find the help folder set.
    Window1::instance();
}
