#include "windows/uploadwindowreserve.h"

#include "service/grabjob.h"
#include "windows/uploadwindow.h"

#include <QBackingStore>
#include <QPainter>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using namespace std::chrono_literals;

constexpr auto defaultReleaseAfter = 3min;

// Makes the window's native window and touches every byte of its pixel buffer once, while hidden:
// a fresh buffer costs a page fault per page on first use, which would otherwise come with the
// first paint. Showing the window then only paints.
void prepareToShow(UploadWindow& window)
{
    window.ensurePolished();
    window.winId();
    QBackingStore* store = window.backingStore();
    if (!store)
        return;
    const QRect area(QPoint(), window.size());
    store->resize(area.size());
    store->beginPaint(area);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(area, window.palette().window());
    }
    store->endPaint();
}

} // namespace

UploadWindowReserve::UploadWindowReserve(QWidget* parent, AgentState state)
    : QObject(parent)
    , m_parent(parent)
    , m_state(std::move(state))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &UploadWindowReserve::makeSpare);
    m_release.setSingleShot(true);
    m_release.setInterval(defaultReleaseAfter);
    connect(&m_release, &QTimer::timeout, this, &UploadWindowReserve::releaseSpare);
}

UploadWindowReserve::~UploadWindowReserve() { delete m_spare.data(); }

const UploadWindow* UploadWindowReserve::spare() const { return m_spare.data(); }

void UploadWindowReserve::setReleaseAfter(std::chrono::milliseconds wait) { m_release.setInterval(wait); }

UploadWindow* UploadWindowReserve::take(const GrabJob& job)
{
    m_release.stop();
    UploadWindow* window = m_spare.data();
    m_spare.clear();
    if (window && m_spareState != m_state()) {
        delete window;
        window = nullptr;
    }
    if (!window)
        window = new UploadWindow(m_parent);
    if (!window->error().isEmpty())
        return window;
    ++m_openWindows;
    connect(window, &QObject::destroyed, this, &UploadWindowReserve::windowGone);
    window->start(job);
    return window;
}

void UploadWindowReserve::windowGone()
{
    if (--m_openWindows == 0)
        m_idle.start();
}

void UploadWindowReserve::makeSpare()
{
    if (m_openWindows > 0 || m_spare)
        return;
    m_spareState = m_state();
    auto* window = new UploadWindow(m_parent);
    if (!window->error().isEmpty()) {
        delete window;
        return;
    }
    prepareToShow(*window);
    m_spare = window;
    m_release.start();
}

void UploadWindowReserve::releaseSpare()
{
    delete m_spare.data();
#ifdef __GLIBC__
    // The window's many small blocks would otherwise stay with the process.
    malloc_trim(0);
#endif
}
