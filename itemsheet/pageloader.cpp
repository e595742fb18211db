#include "pageloader.h"

#include "controls/ipagesnapshot.h"
#include "controls/iqzhtmleditor.h"
#include "edithtmldialog.h"
#include "itemsheetstrings.h"
#include "pagecard.h"

#include <QTimer>

using S = ItemSheetStrings;

namespace {

// Pages are laid out for a desktop window of this size before they are measured.
constexpr QSize loaderSize(1024, 768);
// The largest picture drawn of a page (memory grows with width x height x 4).
constexpr QSize largestSnapshot(1280, 8000);

}

PageLoader::PageLoader(QWidget* owner)
    : QObject(owner)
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
    // A window of its own, outside the window around the item: its "Save" and "Cancel" carry the same
    // numbers as that window's buttons, and finding a control by its number there must never reach
    // them; nor can a modal window around the item hold it up.
    auto* dialog = new EditHtmlDialog;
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
    if (qobject_cast<IPageSnapshot*>(editor))
        connect(editor, SIGNAL(pageSnapshot(QImage)), this, SLOT(onSnapshot(QImage)));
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
    m_rendering = false;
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
    if (!m_running || m_saving || m_rendering)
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
    auto* snapshot = qobject_cast<IPageSnapshot*>(m_dialog->editorWidget());
    m_rendering = true;
    if (!snapshot || !snapshot->TakePageSnapshot(largestSnapshot)) {
        m_rendering = false;
        end(true, false, S::text(S::PageNotDrawn));
    }
}

void PageLoader::onSnapshot(const QImage& page)
{
    if (!m_running || !m_rendering)
        return;
    m_rendering = false;
    QString error;
    const bool written = PageCard::write(page, m_request.base, &error);
    end(true, written, error);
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
    // The editor goes with whatever it still loads, saves or draws; the next page gets a new one.
    m_rendering = false;
    delete m_dialog;
    end(false, false,
        S::text(S::PageTimedOut).arg(std::chrono::duration_cast<std::chrono::seconds>(m_timeLimit).count()));
}
