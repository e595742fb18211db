/*
 * Finds a top-level X window by its WM_CLASS and drives it through XCB. find() opens a connection
 * and walks the window manager's client list, or the root's children when there is none. It wraps
 * the first match, and the match shares that connection. State questions read window properties
 * (WM_STATE, _NET_WM_STATE), one round trip each, and intern their atoms anew on every call.
 * Changes are either direct requests (map, configure) or EWMH client messages sent to the root for
 * the window manager to act on, each flushed at once. The destructor makes a final round trip so
 * queued requests reach the server before the shared connection is disconnected.
 */
#include "x11/xcbbrowserwindow.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t iconicState = 3; // ICCCM WM_STATE
// First data word of a _NET_WM_STATE message is the action; this one removes the listed states.
constexpr std::uint32_t netStateRemove = 0;
constexpr std::uint32_t fromPager = 2; // EWMH source indication: a tool acting for the user
// Longer property values come back cut to 4096 bytes instead of failing.
constexpr std::uint32_t propertyLength = 1024; // in 32-bit units; enough for any class, title or list

// XCB replies are allocated with malloc and must be released with free; a null reply is simply not
// freed.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw) { return Reply<T>(raw, &std::free); }

// Waits for the server's answer; only_if_exists is 0, so an unknown name is created. A failed
// request gives XCB_ATOM_NONE, which property() and sendToRoot treat as nothing to do.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto answer = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Asks for the property with the given type (XCB_ATOM_ANY accepts all). An absent property answers
// with type NONE and yields an empty array.
QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    const auto answer = reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, propertyLength), nullptr));
    if (!answer || answer->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(
        static_cast<const char*>(xcb_get_property_value(answer.get())), xcb_get_property_value_length(answer.get()));
}

// Reads the bytes as 32-bit words and drops a trailing partial word: 10 bytes give 2 words.
QList<std::uint32_t> words(const QByteArray& bytes)
{
    QList<std::uint32_t> list(bytes.size() / qsizetype(sizeof(std::uint32_t)));
    std::memcpy(list.data(), bytes.constData(), list.size() * sizeof(std::uint32_t));
    return list;
}

// Steps the screen iterator to the screen that xcb_connect reported; a number past the last screen
// gives XCB_WINDOW_NONE.
xcb_window_t rootWindow(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem > 0 && i < screenNumber; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The window manager's list of managed windows, or the root's children when no manager keeps one.
QList<std::uint32_t> topLevelWindows(xcb_connection_t* connection, xcb_window_t root)
{
    const QList<std::uint32_t> managed
        = words(property(connection, root, internAtom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
    // An empty or absent _NET_CLIENT_LIST falls back to the query tree, which lists every child of
    // the root, managed or not.
    if (!managed.isEmpty())
        return managed;
    const auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return QList<std::uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

// WM_CLASS holds two NUL-terminated strings, so splitting on NUL yields both plus an empty tail,
// which is skipped. Either string matching, ignoring case, counts.
bool hasClass(xcb_connection_t* connection, xcb_window_t window, const QString& windowClass)
{
    const QList<QByteArray> halves = property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    for (const QByteArray& half : halves) {
        if (!half.isEmpty() && QString::fromLatin1(half).compare(windowClass, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A name in either _NET_WM_NAME or WM_NAME counts, whatever its encoding type.
bool hasTitle(xcb_connection_t* connection, xcb_window_t window)
{
    return !property(connection, window, internAtom(connection, "_NET_WM_NAME"), XCB_ATOM_ANY).isEmpty()
        || !property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY).isEmpty();
}

} // namespace

XcbBrowserWindow::XcbBrowserWindow(Connection connection, std::uint32_t root, std::uint32_t window)
    : m_connection(std::move(connection))
    , m_root(root)
    , m_window(window)
{
}

XcbBrowserWindow::~XcbBrowserWindow()
{
    // A round trip, so every request has reached the server before the connection closes.
    if (m_connection)
        std::free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
}

std::unique_ptr<BrowserWindow> XcbBrowserWindow::find(const QString& windowClass, bool titledOnly)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    // xcb_connect returns a connection object even when it fails, so the error check decides, not
    // a null test. The shared owner disconnects when its last holder goes, which is here on every
    // early return.
    Connection connection(xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return nullptr;
    const xcb_window_t root = rootWindow(connection.get(), screenNumber);
    for (const std::uint32_t window : topLevelWindows(connection.get(), root)) {
        // Returns the first match in list order. With titledOnly, a matching window without any
        // name is passed over and the search goes on.
        if (hasClass(connection.get(), window, windowClass) && (!titledOnly || hasTitle(connection.get(), window)))
            return std::unique_ptr<BrowserWindow>(new XcbBrowserWindow(connection, root, window));
    }
    return nullptr;
}

// Each call is a round trip to the server.
std::uint32_t XcbBrowserWindow::atom(const char* name) const { return internAtom(m_connection.get(), name); }

// False when the state atom cannot be had; otherwise whether the window's _NET_WM_STATE list
// contains it.
bool XcbBrowserWindow::hasNetState(const char* stateName) const
{
    const std::uint32_t state = atom(stateName);
    return state != XCB_ATOM_NONE
        && words(property(m_connection.get(), m_window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM)).contains(state);
}

// WM_STATE's property type is the WM_STATE atom itself, hence wmState twice. Its first word equal
// to 3 means iconic; _NET_WM_STATE_HIDDEN covers managers that report minimising only the EWMH
// way.
bool XcbBrowserWindow::isMinimised() const
{
    const xcb_atom_t wmState = atom("WM_STATE");
    const QList<std::uint32_t> state = words(property(m_connection.get(), m_window, wmState, wmState));
    return (!state.isEmpty() && state.constFirst() == iconicState) || hasNetState("_NET_WM_STATE_HIDDEN");
}

// Either direction counts, so a window maximised only vertically is reported as maximised.
bool XcbBrowserWindow::isMaximised() const
{
    return hasNetState("_NET_WM_STATE_MAXIMIZED_VERT") || hasNetState("_NET_WM_STATE_MAXIMIZED_HORZ");
}

void XcbBrowserWindow::showNormally()
{
    // Mapping an iconic window asks for its normal state; the activation below does the same for
    // managers that keep minimised windows mapped.
    xcb_map_window(m_connection.get(), m_window);
    // Flushed here because nothing in this method waits for a reply that would push the request
    // out.
    xcb_flush(m_connection.get());
}

// Removes both maximised states in one message whose words are action 0, the two atoms and source
// 2. If _NET_WM_STATE cannot be interned, only the mapping happens.
void XcbBrowserWindow::restore()
{
    showNormally();
    sendToRoot(atom("_NET_WM_STATE"),
        { netStateRemove, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), fromPager });
}

// A rectangle with a width or height that is not positive is ignored. A negative position passes
// the unsigned cast as its two's-complement bit pattern.
void XcbBrowserWindow::moveTo(const QRect& rect)
{
    if (!rect.isValid())
        return;
    const std::uint32_t values[] = { std::uint32_t(rect.x()), std::uint32_t(rect.y()), std::uint32_t(rect.width()),
        std::uint32_t(rect.height()) };
    xcb_configure_window(m_connection.get(), m_window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(m_connection.get());
}

// Restacks directly, then asks the manager to activate the window, with CurrentTime as the
// timestamp. Without a manager only the restack takes effect.
void XcbBrowserWindow::bringToFront()
{
    const std::uint32_t above[] = { XCB_STACK_MODE_ABOVE };
    xcb_configure_window(m_connection.get(), m_window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    sendToRoot(atom("_NET_ACTIVE_WINDOW"), { fromPager, XCB_CURRENT_TIME, XCB_WINDOW_NONE });
}

// Builds a format-32 client message about m_window and sends it to the root with the substructure
// redirect and notify masks, so a window manager that selects them receives it. Only five words
// fit: extra words are dropped, and missing ones stay zero.
void XcbBrowserWindow::sendToRoot(std::uint32_t messageType, std::initializer_list<std::uint32_t> data)
{
    if (messageType == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_window;
    event.type = messageType;
    std::copy(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 5), event.data.data32);
    xcb_send_event(m_connection.get(), 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection.get());
}
