#pragma once

#include <QApplication>

// The application object: carries the program's version and runs the
// application's open step once the event loop has started.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);

    static QString ShortVersion();
    static App* instance();

    // Sets the help folder beside the program, then brings up the main window.
    void Event_Open();
};
