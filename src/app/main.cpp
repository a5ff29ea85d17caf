#include "app/App.h"
#include "app/FileTypes1.h"

#include <QTimer>

int main(int argc, char** argv)
{
    FileTypes1::Register();
    App app(argc, argv);
    // The open step runs inside the event loop, so that a quit it asks for
    // (a declined agreement, a missing help folder) is not lost.
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    return app.exec();
}
