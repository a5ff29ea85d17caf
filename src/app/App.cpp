#include "app/App.h"

#include "app/FileTypes1.h"
#include "app/Globals.h"
#include "ui/dialogs/HelpEngine.h"

#include <QDir>

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(ShortVersion());
    setApplicationName(QStringLiteral("Q9 Utility"));
}

std::unique_ptr<App> App::Start(int& argc, char** argv)
{
    // Set before the application object exists and kept for the whole run.
    FileTypes1::Register();
    return std::make_unique<App>(argc, argv);
}

// The engine's viewer is a window, so it goes before the application does.
App::~App() = default;

QString App::ShortVersion() { return QStringLiteral("1.19.9.6"); }

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

void App::Event_Open()
{
    // Beside the program, not in the working folder.
    Globals::appHelpFolder = QDir(applicationDirPath()).filePath(QStringLiteral("Help"));
    // The engine's set-up reads the main window's place, which creates the
    // main window; its open step must find the help folder set.
    m_helpEngine = std::make_unique<HelpEngine>();
}
