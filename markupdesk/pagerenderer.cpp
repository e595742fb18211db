#include "pagerenderer.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// The scripts run in a world of their own, apart from the page's and the editor's.
constexpr quint32 rendererWorld = QWebEngineScript::UserWorld + 7;
constexpr int pollIntervalMs = 50;

// Hides the scroll bars (remembering how they were) and measures the document.
const char measureScript[] = R"(
(function () {
    var root = document.documentElement, body = document.body;
    window.vistrelOverflow = root.style.overflow;
    root.style.overflow = 'hidden';
    return [Math.max(root.scrollWidth, body ? body.scrollWidth : 0),
            Math.max(root.scrollHeight, body ? body.scrollHeight : 0)];
})())";

// Answers 'frame' once a frame was drawn after every picture that shows in the view completed (a
// lazy picture below the drawn area never loads, and would not show).
const char readyScript[] = R"(
(function (width, height) {
    if (document.readyState !== 'complete' || innerWidth !== width || innerHeight !== height)
        return 'wait';
    for (var i = 0; i < document.images.length; ++i) {
        var image = document.images[i];
        if (!image.complete && image.getBoundingClientRect().top < innerHeight)
            return 'wait';
    }
    if (window.vistrelFrame === 'drawn')
        return 'frame';
    if (window.vistrelFrame !== 'asked') {
        window.vistrelFrame = 'asked';
        requestAnimationFrame(function () {
            requestAnimationFrame(function () { window.vistrelFrame = 'drawn'; });
        });
    }
    return 'wait';
})(%1, %2))";

const char restoreScript[] = R"(
document.documentElement.style.overflow = window.vistrelOverflow || '';
delete window.vistrelOverflow; delete window.vistrelFrame;)";

}

PageRenderer::PageRenderer(QWebEngineView* view, QWidget* window, QSize largest, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_window(window)
    , m_poll(new QTimer(this))
    , m_largest(largest)
{
    m_poll->setSingleShot(true);
    m_poll->setInterval(pollIntervalMs);
    connect(m_poll, &QTimer::timeout, this, &PageRenderer::poll);
}

void PageRenderer::start()
{
    if (!m_view || !m_window) {
        finish({});
        return;
    }
    m_view->page()->runJavaScript(
        QString::fromLatin1(measureScript), rendererWorld, [self = QPointer(this)](const QVariant& size) {
            if (self)
                self->measured(size);
        });
}

void PageRenderer::measured(const QVariant& size)
{
    if (!m_view || !m_window) {
        finish({});
        return;
    }
    const QVariantList edges = size.toList();
    const QSize document = edges.size() == 2 ? QSize(edges[0].toInt(), edges[1].toInt()) : QSize();
    m_target = document.isEmpty() ? m_view->size() : document.boundedTo(m_largest);
    fitWindow();
    if (!m_window->isVisible()) {
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->show();
    }
    poll();
}

void PageRenderer::fitWindow()
{
    // The window keeps what it shows around the view (toolbars, buttons), within its own limits.
    const QSize wanted = (m_window->size() + m_target - m_view->size())
                             .expandedTo(m_window->minimumSize())
                             .boundedTo(m_window->maximumSize());
    if (m_window->size() != wanted) {
        m_window->resize(wanted);
        return;
    }
    // The window has the size and the view still not: what is around it keeps the view at its size,
    // and the page is drawn at that size rather than awaited at one it never gets.
    m_target = m_view->size();
}

void PageRenderer::poll()
{
    if (!m_view || !m_window) {
        finish({});
        return;
    }
    // The window's layout settles once it is shown: the view is brought to the size again until it
    // holds it.
    if (m_view->size() != m_target)
        fitWindow();
    const QString script = QString::fromLatin1(readyScript).arg(m_target.width()).arg(m_target.height());
    m_view->page()->runJavaScript(script, rendererWorld, [self = QPointer(this)](const QVariant& answer) {
        if (!self)
            return;
        if (answer.toString() == QLatin1String("frame"))
            self->grabNow();
        else
            self->m_poll->start();
    });
}

void PageRenderer::grabNow()
{
    if (!m_view) {
        finish({});
        return;
    }
    const QImage page = m_view->grab().toImage();
    m_view->page()->runJavaScript(QString::fromLatin1(restoreScript), rendererWorld);
    finish(page);
}

void PageRenderer::finish(const QImage& page)
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT rendered(page);
}
