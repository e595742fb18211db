#include "service/uploadrun.h"

#include "service/uploadjob.h"

#include <QScopeGuard>
#include <QThread>

UploadRun::UploadRun(UploadJob& job, QObject* parent)
    : QObject(parent)
    , m_job(job)
{
}

UploadRun::~UploadRun()
{
    detachView();
    m_worker.stop();
}

bool UploadRun::start(Body body)
{
    if (!body)
        return false;
    return m_worker.start([this, body = std::move(body)] {
        const auto reportEnd = qScopeGuard([this] { Q_EMIT workerEnded(m_job.cancelFlag()); });
        body(*this);
    });
}

void UploadRun::cancel()
{
    // Once the worker has ended the job is its session's, which may already have let it go.
    if (!m_worker.hasEnded())
        m_job.cancel();
}

void UploadRun::answerRetry(bool retry)
{
    std::lock_guard lock(m_questionMutex);
    answerQuestion(retry);
}

void UploadRun::detachView()
{
    // Cancelled first: the worker let go below must not start on the next item.
    if (m_worker.isRunning())
        m_job.cancel();
    std::lock_guard lock(m_questionMutex);
    m_viewGone = true;
    answerQuestion(false);
}

void UploadRun::answerQuestion(bool retry)
{
    if (!m_question)
        return;
    m_question->set_value(retry);
    m_question.reset();
}

void UploadRun::statusChanged(const QString& text) { Q_EMIT statusReported(text); }

void UploadRun::itemChanged(int item, ItemState state, const QString& timeText, const QString& statusText)
{
    Q_EMIT itemReported(item, state, timeText, statusText);
}

void UploadRun::progressChanged(qint64 bytesSoFar, qint64 totalBytes)
{
    Q_EMIT progressReported(bytesSoFar, totalBytes);
}

bool UploadRun::askRetry()
{
    std::future<bool> answer;
    {
        std::lock_guard lock(m_questionMutex);
        if (m_viewGone || m_question)
            return false;
        m_question.emplace();
        answer = m_question->get_future();
    }
    Q_EMIT retryAsked();
    // On the run's own thread nobody could answer while this waits: the view's question comes too late.
    if (QThread::currentThread() == thread())
        answerRetry(false);
    return answer.get();
}

void UploadRun::finished(bool allUploaded, bool cancelled, const QString& finalText)
{
    Q_EMIT finishReported(allUploaded, cancelled, finalText);
}
