// A stand-in window manager for the placement tests: it frames every window
// late, as a real one does now and then on a busy machine, and refuses a
// place that would put the title bar above the screen, as fluxbox does.
//
// A new window is first mapped bare, where it asked to be. Only after its
// first exposure does it get its frame (a 1 px border, a 20 px title bar and
// a bottom border of 5 px when the window can be resized, 1 px when it
// cannot), with the frame's corner where the window stood or, for a window
// that asked for its content area's place (static gravity), around that,
// and after that _NET_FRAME_EXTENTS. A frame whose top would be
// above the screen goes to the screen's top-left corner instead, at framing
// and at every later move. It announces itself on the root window
// (_NET_SUPPORTING_WM_CHECK) once it runs.
//
// Options, for what a real one does now and then:
//   --frame-after MS   frames a window MS ms after its first exposure, not at it
//   --never            never frames a window: it stays bare where it asked to be
//   --extents L,R,T,B  frames every window with these widths, 0,0,0,0 included
//   --around-content   frames every window around the place its content area
//                      first showed, whatever it asked for

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr int kBorder = 1;
constexpr int kTitleBar = 20;
constexpr int kResizeHandle = 5;

using Clock = std::chrono::steady_clock;

// What the options set.
int frameAfterMs = 0;
bool neverFrame = false;
bool fixedExtents = false;
int fixedLeft = 0, fixedRight = 0, fixedTop = 0, fixedBottom = 0;
bool aroundContent = false;

Display* display = nullptr;
Window root = 0;
Atom netFrameExtents = 0;

struct Client {
    Window frame = 0;          // 0 until the window is framed
    bool framed = false;
    int unmapsToIgnore = 0;    // those that reparenting a mapped window causes
    int left = kBorder, right = kBorder, top = kTitleBar, bottom = kBorder;
    bool frameDue = false;     // exposed, to be framed at frameAt
    Clock::time_point frameAt;
};
std::map<Window, Client> clients;

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool otherManager = false;
int detectOtherManager(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        otherManager = true;
    return 0;
}

Atom atom(const char* name) { return XInternAtom(display, name, False); }

XSizeHints sizeHints(Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied))
        hints.flags = 0;
    return hints;
}

bool resizable(const XSizeHints& hints)
{
    if ((hints.flags & PMinSize) && (hints.flags & PMaxSize))
        return hints.min_width != hints.max_width || hints.min_height != hints.max_height;
    return true;
}

// Whether the x, y the client asks for are those of its content area
// (static gravity) or of its frame's corner (north-west, the default).
bool contentPlaced(Window window)
{
    const XSizeHints hints = sizeHints(window);
    return (hints.flags & PWinGravity) && hints.win_gravity == StaticGravity;
}

// The frame's corner for a content area at x, y; refused above the screen.
void frameCorner(const Client& client, int contentX, int contentY, int& frameX, int& frameY)
{
    frameX = contentX - client.left;
    frameY = contentY - client.top;
    if (frameY < 0) {
        frameX = 0;
        frameY = 0;
    }
}

// Tells the client where its content area now is on the screen.
void notifyPlace(Window window, int x, int y, int width, int height)
{
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    event.xconfigure.border_width = 0;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
}

void placeFramed(Window window, Client& client, int contentX, int contentY, int width, int height)
{
    int frameX = 0;
    int frameY = 0;
    frameCorner(client, contentX, contentY, frameX, frameY);
    XMoveResizeWindow(display, client.frame, frameX, frameY, unsigned(width + client.left + client.right),
                      unsigned(height + client.top + client.bottom));
    XMoveResizeWindow(display, window, client.left, client.top, unsigned(width), unsigned(height));
    notifyPlace(window, frameX + client.left, frameY + client.top, width, height);
}

void frame(Window window, Client& client)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    if (fixedExtents) {
        client.left = fixedLeft;
        client.right = fixedRight;
        client.top = fixedTop;
        client.bottom = fixedBottom;
    } else {
        client.bottom = resizable(sizeHints(window)) ? kResizeHandle : kBorder;
    }
    client.frameDue = false;
    // Framed where it stands: around its content area when it placed that,
    // otherwise with the frame's corner where the bare window was.
    int frameX = 0;
    int frameY = 0;
    if (aroundContent || contentPlaced(window))
        frameCorner(client, attributes.x, attributes.y, frameX, frameY);
    else
        frameCorner(client, attributes.x + client.left, attributes.y + client.top, frameX, frameY);
    client.frame = XCreateSimpleWindow(display, root, frameX, frameY,
                                       unsigned(attributes.width + client.left + client.right),
                                       unsigned(attributes.height + client.top + client.bottom), 0, 0, 0x808080);
    XSelectInput(display, client.frame, SubstructureRedirectMask | SubstructureNotifyMask);
    XAddToSaveSet(display, window);
    XSetWindowBorderWidth(display, window, 0);
    ++client.unmapsToIgnore;
    XReparentWindow(display, window, client.frame, client.left, client.top);
    XMapWindow(display, client.frame);
    client.framed = true;
    const long extents[4] = {client.left, client.right, client.top, client.bottom};
    XChangeProperty(display, window, netFrameExtents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extents), 4);
    notifyPlace(window, frameX + client.left, frameY + client.top, attributes.width, attributes.height);
}

void unframe(Window window, bool stillThere)
{
    auto found = clients.find(window);
    if (found == clients.end())
        return;
    Client client = found->second;
    clients.erase(found);
    if (!client.frame)
        return;
    if (stillThere) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, client.frame, &attributes))
            XReparentWindow(display, window, root, attributes.x + client.left, attributes.y + client.top);
        XDeleteProperty(display, window, netFrameExtents);
        XRemoveFromSaveSet(display, window);
    }
    XDestroyWindow(display, client.frame);
}

void configureRequest(const XConfigureRequestEvent& request)
{
    auto found = clients.find(request.window);
    if (found == clients.end() || !found->second.framed) {
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        XConfigureWindow(display, request.window, unsigned(request.value_mask), &changes);
        return;
    }
    Client& client = found->second;
    XWindowAttributes content;
    XWindowAttributes outer;
    if (!XGetWindowAttributes(display, request.window, &content)
        || !XGetWindowAttributes(display, client.frame, &outer))
        return;
    int x = outer.x + client.left;
    int y = outer.y + client.top;
    const bool byContent = contentPlaced(request.window);
    if (request.value_mask & CWX)
        x = byContent ? request.x : request.x + client.left;
    if (request.value_mask & CWY)
        y = byContent ? request.y : request.y + client.top;
    const int width = (request.value_mask & CWWidth) ? request.width : content.width;
    const int height = (request.value_mask & CWHeight) ? request.height : content.height;
    placeFramed(request.window, client, x, y, width, height);
}

// Frames the windows whose time has come; the time until the next one is
// due, or -1 when none is.
long frameDueWindows()
{
    long nextMs = -1;
    const Clock::time_point now = Clock::now();
    for (auto& [window, client] : clients) {
        if (!client.frameDue || client.framed)
            continue;
        if (client.frameAt <= now) {
            frame(window, client);
            continue;
        }
        const long ms =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(client.frameAt - now).count()) + 1;
        nextMs = nextMs < 0 ? ms : std::min(nextMs, ms);
    }
    return nextMs;
}

bool readOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(option, "--frame-after") == 0 && hasValue) {
            frameAfterMs = std::atoi(argv[++i]);
        } else if (std::strcmp(option, "--never") == 0) {
            neverFrame = true;
        } else if (std::strcmp(option, "--extents") == 0 && hasValue) {
            fixedExtents = std::sscanf(argv[++i], "%d,%d,%d,%d", &fixedLeft, &fixedRight, &fixedTop, &fixedBottom)
                           == 4;
            if (!fixedExtents)
                return false;
        } else if (std::strcmp(option, "--around-content") == 0) {
            aroundContent = true;
        } else {
            return false;
        }
    }
    return true;
}

}

int main(int argc, char** argv)
{
    if (!readOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: late_frame_wm [--frame-after MS] [--never] [--extents L,R,T,B] [--around-content]\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "late_frame_wm: no display\n");
        return 1;
    }
    root = DefaultRootWindow(display);
    XSetErrorHandler(detectOtherManager);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (otherManager) {
        std::fprintf(stderr, "late_frame_wm: another window manager runs\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);

    netFrameExtents = atom("_NET_FRAME_EXTENTS");
    const Atom supported[] = {atom("_NET_SUPPORTED"), atom("_NET_SUPPORTING_WM_CHECK"), netFrameExtents,
                              atom("_NET_WM_NAME")};
    XChangeProperty(display, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 4);
    const Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    const char name[] = "late_frame_wm";
    XChangeProperty(display, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), int(sizeof name - 1));
    for (Window holder : {check, root})
        XChangeProperty(display, holder, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    XSync(display, False);

    const int connection = ConnectionNumber(display);
    for (;;) {
        const long nextMs = frameDueWindows();
        XFlush(display);
        if (!XPending(display)) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(connection, &readable);
            timeval timeout{nextMs / 1000, (nextMs % 1000) * 1000};
            select(connection + 1, &readable, nullptr, nullptr, nextMs < 0 ? nullptr : &timeout);
            if (!XPending(display))
                continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapRequest: {
            const Window window = event.xmaprequest.window;
            Client& client = clients[window];
            // Mapped bare: the frame follows its first exposure.
            if (!client.framed)
                XSelectInput(display, window, ExposureMask | StructureNotifyMask);
            XMapWindow(display, window);
            break;
        }
        case Expose: {
            auto found = clients.find(event.xexpose.window);
            if (found == clients.end() || found->second.framed || found->second.frameDue || neverFrame)
                break;
            found->second.frameDue = true;
            found->second.frameAt = Clock::now() + std::chrono::milliseconds(frameAfterMs);
            break;
        }
        case ConfigureRequest:
            configureRequest(event.xconfigurerequest);
            break;
        case UnmapNotify:
            // The client's own withdrawal, not the one reparenting causes.
            if (event.xunmap.event == event.xunmap.window && !event.xunmap.send_event) {
                auto found = clients.find(event.xunmap.window);
                if (found == clients.end())
                    break;
                if (found->second.unmapsToIgnore > 0)
                    --found->second.unmapsToIgnore;
                else
                    unframe(event.xunmap.window, true);
            }
            break;
        case DestroyNotify:
            unframe(event.xdestroywindow.window, false);
            break;
        default:
            break;
        }
        XFlush(display);
    }
}
