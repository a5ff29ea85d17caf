#include "app/App.h"

#include <QTimer>

int main(int argc, char** argv)
{
    const std::unique_ptr<App> app = App::Start(argc, argv);
    // The open step runs inside the event loop, so that a quit it asks for
    // (a declined agreement, a missing help folder) is not lost.
    QTimer::singleShot(0, app.get(), [&app] { app->Event_Open(); });
    return app->exec();
}
