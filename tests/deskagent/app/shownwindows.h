/*
 * Lists the X display's viewable top-level windows with the process id and UTF-8 title each one
 * advertises. shownWindows opens its own connection, asks the root window for its direct children,
 * and skips any child that is not viewable. For each remaining child it reads the _NET_WM_PID and
 * _NET_WM_NAME properties through one shared reader. It frees the child list and closes the
 * connection before returning. A window without a property gets pid 0 or an empty name. Without a
 * display the list is simply empty.
 */
#pragma once

// The viewable top-level windows on the X display, as the agent tests look for the agent's windows.
// Opens and closes its own display connection; without a display the list is empty.
#include <QList>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

struct ShownWindow {
    long pid = 0; // 0 when the window does not say (_NET_WM_PID)
    QString name; // _NET_WM_NAME
};

inline QList<ShownWindow> shownWindows()
{
    QList<ShownWindow> windows;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return windows;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Xlib returns the root's direct children from bottom to top of the stacking order, so the
    // list keeps that order.
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window that cannot be queried counts as not shown, as do unmapped windows and mapped
        // ones under an unmapped parent.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        // Returns the raw bytes of one property of the current child, or an empty array when the
        // read fails or yields no data.
        const auto property = [&](Atom name, Atom type) {
            Atom actualType = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            QByteArray value;
            // Reads at most 1024 32-bit units (4 KiB) from offset 0 and leaves the property on the
            // window, so a longer value arrives cut short.
            if (XGetWindowProperty(
                    display, children[i], name, 0, 1024, False, type, &actualType, &format, &items, &after, &data)
                    == Success
                && data) {
                // Xlib hands format-32 items to the client as C longs, so on a 64-bit client one
                // CARDINAL pid gives items 1 and 8 bytes; format-8 text gives one byte per item.
                value = QByteArray(reinterpret_cast<const char*>(data), int(items * (format == 32 ? sizeof(long) : 1)));
                XFree(data);
            }
            return value;
        };
        ShownWindow window;
        const QByteArray pid = property(pidAtom, XA_CARDINAL);
        // Only a value holding at least one whole long is taken; anything shorter leaves pid at 0.
        if (pid.size() >= int(sizeof(long)))
            window.pid = *reinterpret_cast<const long*>(pid.constData());
        window.name = QString::fromUtf8(property(nameAtom, utf8));
        windows.append(window);
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return windows;
}
