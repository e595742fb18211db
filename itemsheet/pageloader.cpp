#include "pageloader.h"

#include "edithtmldialog.h"
#include "iqzhtmleditor.h"
#include "itemsheetstrings.h"
#include "pagecard.h"
#include "pagerenderer.h"

#include <QTimer>
#include <QWebEngineView>

using S = ItemSheetStrings;

namespace {

// Pages are laid out for a desktop window of this size before they are measured.
constexpr QSize loaderSize(1024, 768);

}

PageLoader::PageLoader(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PageLoader::timedOut);
}

PageLoader::~PageLoader() { delete m_dialog; }

bool PageLoader::makeDialog(QString* error)
{
    if (m_dialog)
        return true;
    auto* dialog = new EditHtmlDialog(m_owner);
    if (!dialog->editor()) {
        *error = S::text(S::EditorMissing).arg(dialog->error());
        delete dialog;
        return false;
    }
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->resize(loaderSize);
    QWidget* editor = dialog->editorWidget();
    connect(editor, SIGNAL(OnStartLoad()), this, SLOT(onStartLoad()));
    connect(editor, SIGNAL(OnEndLoad(int)), this, SLOT(onEndLoad(int)));
    connect(editor, SIGNAL(OnLoadProgress(int)), this, SLOT(onLoadProgress(int)));
    connect(editor, SIGNAL(OnSaveProgress(int, QString)), this, SLOT(onSaveProgress(int, QString)));
    connect(editor, SIGNAL(saveFinished(bool, QString)), this, SLOT(onSaveFinished(bool, QString)));
    connect(editor, SIGNAL(loadFailed(QString)), this, SLOT(onLoadFailed(QString)));
    // Shown off screen from the start: a view that was never shown draws nothing.
    dialog->show();
    m_dialog = dialog;
    return true;
}

void PageLoader::load(const Request& request)
{
    stop();
    m_request = request;
    QString error;
    if (!makeDialog(&error)) {
        m_running = true;
        end(false, false, error);
        return;
    }
    m_running = true;
    m_timer->start(m_timeLimit);
    // Every load starts at the loader's size, so one long page does not widen the next.
    m_dialog->resize(loaderSize);
    IQZHTMLEditor* editor = m_dialog->editor();
    editor->setSourceURL(request.sourceUrl);
    editor->GotoURL(request.url, true, false, true, false, {});
}

void PageLoader::stop()
{
    m_timer->stop();
    m_running = false;
    m_saving = false;
    delete m_renderer;
    m_renderer = nullptr;
}

void PageLoader::onStartLoad()
{
    if (m_running)
        Q_EMIT started();
}

void PageLoader::onLoadProgress(int progress)
{
    if (m_running)
        Q_EMIT loadProgress(progress);
}

void PageLoader::onSaveProgress(int progress, const QString& status)
{
    if (m_running && m_saving)
        Q_EMIT saveProgress(progress, status);
}

void PageLoader::onEndLoad(int)
{
    if (!m_running || m_saving || m_renderer)
        return;
    if (m_request.savePath.isEmpty()) {
        render();
        return;
    }
    m_saving = true;
    if (!m_dialog->editor()->SaveAs(m_request.savePath, m_request.isUrl))
        end(false, false, S::text(S::PageSaveFailed).arg(m_request.savePath));
}

void PageLoader::onSaveFinished(bool ok, const QString& reason)
{
    if (!m_running || !m_saving)
        return;
    m_saving = false;
    if (!ok) {
        end(false, false, S::text(S::PageSaveFailed).arg(reason));
        return;
    }
    render();
}

void PageLoader::onLoadFailed(const QString& reason)
{
    if (m_running)
        end(false, false, reason);
}

void PageLoader::render()
{
    if (m_request.base.isEmpty()) {
        end(true, false, {});
        return;
    }
    auto* view = qobject_cast<QWebEngineView*>(m_dialog->editor()->WebBrowser());
    m_renderer = new PageRenderer(view, m_dialog, this);
    connect(m_renderer, &PageRenderer::rendered, this, [this](const QImage& page) {
        m_renderer->deleteLater();
        m_renderer = nullptr;
        QString error;
        const bool written = PageCard::write(page, m_request.base, &error);
        end(true, written, error);
    });
    m_renderer->start();
}

void PageLoader::end(bool ok, bool cardWritten, const QString& error)
{
    if (!m_running)
        return;
    m_timer->stop();
    m_running = false;
    m_saving = false;
    Q_EMIT finished(ok, cardWritten, error);
}

void PageLoader::timedOut()
{
    if (!m_running)
        return;
    // The editor goes with whatever it still loads or saves; the next page gets a new one.
    delete m_renderer;
    m_renderer = nullptr;
    delete m_dialog;
    end(false, false,
        S::text(S::PageTimedOut).arg(std::chrono::duration_cast<std::chrono::seconds>(m_timeLimit).count()));
}
