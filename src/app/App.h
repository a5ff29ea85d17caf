#pragma once

#include <QApplication>

#include <memory>

class HelpEngine;

// The application object: carries the program's version and runs the
// application's open step once the event loop has started.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // The program's start: registers the configuration-file types, then
    // makes the application object. argc must outlive the application.
    static std::unique_ptr<App> Start(int& argc, char** argv);

    static QString ShortVersion();
    static App* instance();

    // Sets the help folder beside the program, then makes the help engine,
    // whose set-up brings up the main window.
    void Event_Open();

    // The one help engine of the run, made by Event_Open; nullptr before.
    HelpEngine* helpEngine() const { return m_helpEngine.get(); }

private:
    std::unique_ptr<HelpEngine> m_helpEngine;
};
