#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

struct xcb_connection_t;

// A browser's top-level window on the X display, found by its WM_CLASS, and the few things the
// launcher does to it. Each window holds its own display connection, so it can be used from any
// thread; without an X display nothing is ever found. Window managers may refuse any request.
class BrowserWindow {
public:
    // The first top-level window whose WM_CLASS names this class in either half; with titledOnly,
    // the first of them with a non-empty title.
    static std::optional<BrowserWindow> find(const QString& windowClass, bool titledOnly);

    BrowserWindow(BrowserWindow&&) noexcept = default;
    BrowserWindow& operator=(BrowserWindow&&) noexcept = default;
    ~BrowserWindow();

    std::uint32_t id() const { return m_window; }
    bool isMinimised() const;
    bool isMaximised() const;

    void showNormally(); // out of the minimised state
    void restore(); // out of the minimised and the maximised state
    void moveTo(const QRect& rect);
    void bringToFront();

private:
    using Connection = std::shared_ptr<xcb_connection_t>;
    BrowserWindow(Connection connection, std::uint32_t root, std::uint32_t window);

    std::uint32_t atom(const char* name) const;
    bool hasNetState(const char* stateName) const;
    void sendToRoot(std::uint32_t messageType, std::initializer_list<std::uint32_t> data);

    Connection m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;
};
