// Samples what the X server shows of one program's window, for the start-up
// display tests: every few milliseconds, from the moment the window is
// viewable, where its content area stands on the screen, the frame the
// window manager gives it and how much of the content area is dark on the
// screen (a window whose program runs no events stays black there).
//
//   screen_sampler PID TITLE PERIOD_MS DURATION_MS
//
// finds the viewable window of process PID whose name holds TITLE and then
// writes one line per sample, from the first one on which it was viewable:
//
//   MS X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM DARK_PERMILLE
//
// MS counts from that first sample; the frame's extents are 0 while the
// window manager has published none. It ends after DURATION_MS, or when the
// window is gone (a last line "gone MS"). Errors of a window that vanishes
// between two requests are ignored.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

Display* display = nullptr;
Window root = 0;

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool cardinals(Window window, const char* name, long count, long* values)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    const bool ok = XGetWindowProperty(display, window, property, 0, count, False, XA_CARDINAL, &type, &format, &items,
                                       &after, &data) == Success
                    && type == XA_CARDINAL && format == 32 && items == static_cast<unsigned long>(count);
    if (ok)
        for (long i = 0; i < count; ++i)
            values[i] = reinterpret_cast<long*>(data)[i];
    if (data)
        XFree(data);
    return ok;
}

bool viewable(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

bool matches(Window window, long pid, const char* title)
{
    long owner = 0;
    if (!cardinals(window, "_NET_WM_PID", 1, &owner) || owner != pid || !viewable(window))
        return false;
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && std::strstr(name, title);
    if (name)
        XFree(name);
    return named;
}

// The program's window anywhere in the tree: a window manager that frames it
// makes it the child of a frame window.
Window find(Window under, long pid, const char* title)
{
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = matches(children[i], pid, title) ? children[i] : find(children[i], pid, title);
    if (children)
        XFree(children);
    return found;
}

// Per mille of the pixels of the rectangle on the screen that are nearly black.
int darkPermille(int x, int y, int width, int height)
{
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const int right = std::min(screenWidth, x + width);
    const int bottom = std::min(screenHeight, y + height);
    if (right <= left || bottom <= top)
        return 1000;
    XImage* image = XGetImage(display, root, left, top, unsigned(right - left), unsigned(bottom - top), AllPlanes,
                              ZPixmap);
    if (!image)
        return 1000;
    long dark = 0;
    long all = 0;
    for (int row = 0; row < bottom - top; row += 2)
        for (int column = 0; column < right - left; column += 2) {
            const unsigned long pixel = XGetPixel(image, column, row);
            const unsigned long r = (pixel >> 16) & 0xff;
            const unsigned long g = (pixel >> 8) & 0xff;
            const unsigned long b = pixel & 0xff;
            ++all;
            if (r < 40 && g < 40 && b < 40)
                ++dark;
        }
    XDestroyImage(image);
    return all ? int(dark * 1000 / all) : 1000;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: screen_sampler PID TITLE PERIOD_MS DURATION_MS\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    const char* title = argv[2];
    const auto period = std::chrono::milliseconds(std::atoi(argv[3]));
    const auto duration = std::chrono::milliseconds(std::atoi(argv[4]));
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_sampler: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    root = DefaultRootWindow(display);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Window window = 0;
    Clock::time_point first;
    while (Clock::now() - start < duration) {
        const Clock::time_point now = Clock::now();
        if (!window) {
            window = find(root, pid, title);
            first = now;
        }
        if (window) {
            XWindowAttributes attributes{};
            Window child = 0;
            int x = 0;
            int y = 0;
            const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(now - first).count());
            if (!XGetWindowAttributes(display, window, &attributes)
                || !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) {
                std::printf("gone %ld\n", ms);
                std::fflush(stdout);
                return 0;
            }
            long extents[4] = {0, 0, 0, 0};
            if (!cardinals(window, "_NET_FRAME_EXTENTS", 4, extents))
                std::memset(extents, 0, sizeof extents);
            const int dark = attributes.map_state == IsViewable
                                 ? darkPermille(x, y, attributes.width, attributes.height)
                                 : 1000;
            std::printf("%ld %d %d %d %d %ld %ld %ld %ld %d\n", ms, x, y, attributes.width, attributes.height,
                        extents[0], extents[1], extents[2], extents[3], dark);
            std::fflush(stdout);
        }
        std::this_thread::sleep_until(now + period);
    }
    XCloseDisplay(display);
    return 0;
}
