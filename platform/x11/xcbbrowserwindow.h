#pragma once

#include "facilities/browserwindow.h"

#include <QString>

#include <initializer_list>
#include <memory>

struct xcb_connection_t;

// A browser's top-level window on the X display, found by its WM_CLASS. Each window holds its own
// display connection, so it can be used from any thread; without an X display nothing is found.
class XcbBrowserWindow : public BrowserWindow {
public:
    static std::unique_ptr<BrowserWindow> find(const QString& windowClass, bool titledOnly);

    ~XcbBrowserWindow() override;

    std::uint32_t id() const override { return m_window; }
    bool isMinimised() const override;
    bool isMaximised() const override;

    void showNormally() override;
    void restore() override;
    void moveTo(const QRect& rect) override;
    void bringToFront() override;

private:
    using Connection = std::shared_ptr<xcb_connection_t>;
    XcbBrowserWindow(Connection connection, std::uint32_t root, std::uint32_t window);

    std::uint32_t atom(const char* name) const;
    bool hasNetState(const char* stateName) const;
    void sendToRoot(std::uint32_t messageType, std::initializer_list<std::uint32_t> data);

    Connection m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;
};
