#pragma once

// A stand-in for the desktop's notification area on the test session's bare X server: it owns the
// system tray selection and counts the icons that ask to be docked. Nothing is embedded or drawn.
// Header-only so the start-up benchmark can use it too.

#include <QByteArray>
#include <QList>

#include <X11/Xlib.h>

class SystemTrayStub {
public:
    SystemTrayStub()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        const int screen = DefaultScreen(m_display);
        const Window root = RootWindow(m_display, screen);
        m_window = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
        const QByteArray selectionName = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        const Atom selection = XInternAtom(m_display, selectionName.constData(), False);
        m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
        m_owner = XGetSelectionOwner(m_display, selection) == m_window;
        // Tell clients already waiting that a tray is here.
        XClientMessageEvent manager {};
        manager.type = ClientMessage;
        manager.window = root;
        manager.message_type = XInternAtom(m_display, "MANAGER", False);
        manager.format = 32;
        manager.data.l[0] = CurrentTime;
        manager.data.l[1] = long(selection);
        manager.data.l[2] = long(m_window);
        XSendEvent(m_display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
        XFlush(m_display);
    }

    ~SystemTrayStub()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

    SystemTrayStub(const SystemTrayStub&) = delete;
    SystemTrayStub& operator=(const SystemTrayStub&) = delete;

    bool isOwner() const { return m_owner; }

    // Reads what has arrived; the windows that asked to be docked so far, oldest first.
    QList<unsigned long> dockRequests()
    {
        if (!m_display)
            return m_docked;
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            const bool dock
                = event.type == ClientMessage && event.xclient.message_type == m_opcode && event.xclient.data.l[1] == 0;
            if (dock)
                m_docked.append(static_cast<unsigned long>(event.xclient.data.l[2]));
        }
        return m_docked;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_opcode = 0;
    bool m_owner = false;
    QList<unsigned long> m_docked;
};

// Xlib's short macro names clash with Qt's enumerators in the files that include this one.
#undef Bool
#undef CursorShape
#undef Expose
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef KeyPress
#undef KeyRelease
#undef None
#undef Status
#undef Unsorted
