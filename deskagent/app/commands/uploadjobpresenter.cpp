#include "commands/uploadjobpresenter.h"

#include "core/agentsettings.h"
#include "service/sessionstate.h"
#include "service/uploadenvironment.h"
#include "service/uploadjob.h"
#include "service/uploadrun.h"
#include "service/uploadworker.h"
#include "ui/browserlauncher.h"
#include "windows/progresswindow.h"
#include "windows/slideshowofferdialog.h"

#include <QCoreApplication>

#include <limits>

UploadJobPresenter::UploadJobPresenter(const SessionState& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_link(std::make_shared<Link>())
{
    m_link->presenter = this;
}

UploadJobPresenter::~UploadJobPresenter()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->presenter = nullptr;
    }
    m_closing = true;
    // Closing a progress window stops its worker and lets its job thread end.
    const QList<QPointer<QWidget>> windows = m_windows;
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    // Jobs whose windows were never opened: dropping the requests lets their threads end.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

UploadJobTable::JobRunner UploadJobPresenter::runner() const
{
    return [link = m_link](UploadJob& job) { runJob(link, job); };
}

void UploadJobPresenter::runJob(const std::shared_ptr<Link>& link, UploadJob& job)
{
    job.prepare();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    {
        std::lock_guard lock(link->mutex);
        UploadJobPresenter* presenter = link->presenter;
        if (!presenter)
            return;
        // The request holds the only promise: if it is dropped unanswered, the wait below ends too.
        QMetaObject::invokeMethod(
            presenter, [presenter, &job, done = std::move(done)] { presenter->present(job, done); },
            Qt::QueuedConnection);
    }
    try {
        ended.get();
    } catch (const std::future_error&) {
        // The presenter went away before it could show the job.
    }
}

void UploadJobPresenter::release(const Release& done)
{
    try {
        done->set_value();
    } catch (const std::future_error&) {
    }
}

void UploadJobPresenter::present(UploadJob& job, const Release& done)
{
    // Read before the worker starts; from then on the worker owns the items.
    const bool offer = job.folderHasAddress() && job.hasPictures();
    const QString folderId = job.folderId();
    const SessionState& session = m_session;

    // The run is the presenter's: it lets the worker go and waits for it once the window is gone.
    auto* run = new UploadRun(job, this);
    // No owner: a window that closes meanwhile must not take a running upload with it. Not modal:
    // the agent's other windows and the other jobs' windows stay usable while it runs.
    auto* window = new ProgressWindow(*run, [&session] { return session.token(); });
    keep(window);
    auto accepted = std::make_shared<bool>(false);
    connect(window, &QDialog::finished, this, [window, accepted](int result) {
        *accepted = result == QDialog::Accepted;
        window->deleteLater();
    });
    // The job has ended once its worker has: the job thread ends then, though the window may stay
    // open with the outcome for a long time. Emitted on the worker, so the run waits for the rest of it.
    connect(run, &UploadRun::workerEnded, run, [run, done] {
        run->waitEnded(std::numeric_limits<int>::max());
        release(done);
    });
    // A window closed earlier takes its run along, which stops the worker and waits for it first.
    connect(window, &QObject::destroyed, this, [this, run, accepted, offer, folderId, done] {
        delete run;
        windowClosed(*accepted && offer, folderId, done);
    });
    run->start([&job, environment = UploadEnvironment::forAgent(session)](
                   UploadObserver& observer) { UploadWorker::runJob(job, observer, environment); });
    window->show();
    Q_EMIT windowOpened(window);
}

void UploadJobPresenter::windowClosed(bool offerSlideshow, const QString& folderId, const Release& done)
{
    if (offerSlideshow && !m_closing)
        this->offerSlideshow(folderId, done);
    else
        release(done);
}

void UploadJobPresenter::offerSlideshow(const QString& folderId, const Release& done)
{
    auto* dialog = new SlideshowOfferDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    keep(dialog);
    connect(dialog, &QDialog::finished, this, [this, folderId, done](int result) {
        if (result == QDialog::Accepted && !m_closing)
            BrowserLauncher::open(AgentSettings::instance().slideshowEditorUrl(folderId, m_session.token()));
        release(done);
    });
    dialog->show();
    Q_EMIT slideshowOffered(dialog);
}

void UploadJobPresenter::keep(QWidget* window)
{
    m_windows.removeIf([](const QPointer<QWidget>& kept) { return kept.isNull(); });
    m_windows.append(window);
}
