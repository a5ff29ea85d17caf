#pragma once

#include <QPointer>
#include <QWidget>

// Every window of the program has one instance, created on first use and
// again after it was closed. A window class W derives from SingleInstance<W>
// and is reached as W::instance(). The instance is known before its open step
// runs, so code called from that step reaches the same window.
template <typename W>
class SingleInstance {
public:
    static W* instance()
    {
        if (!s_window) {
            W* w = new W();
            w->setAttribute(Qt::WA_DeleteOnClose);
            s_window = w;
            w->Event_Open();
        }
        return s_window.data();
    }

    // The open instance, or nullptr; never creates one.
    static W* existing() { return s_window.data(); }

private:
    static inline QPointer<W> s_window;
};
