#pragma once

#include "core/workerthread.h"
#include "service/uploadobserver.h"

#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <mutex>
#include <optional>

class UploadJob;

// One run of an upload job's worker, without any window. The worker reports through UploadObserver
// from its own thread; the run passes every report on as a signal, which reaches a view on the run's
// thread queued. A view connects before start() and calls detachView() when it goes away, which never
// waits for the worker: a question the view leaves open is answered "no retry" then and there.
// Lives on the thread that creates it; owns its worker thread: destroying the run cancels a worker
// still running, answers its question "no retry" and waits for its end.
class UploadRun : public QObject, public UploadObserver {
    Q_OBJECT

public:
    using Body = std::function<void(UploadObserver&)>;

    // `job` must outlive the run's worker; the run touches it no more once the worker has ended.
    explicit UploadRun(UploadJob& job, QObject* parent = nullptr);
    ~UploadRun() override;

    UploadJob& job() const { return m_job; }
    // Runs `body` on the run's worker thread, reporting into this run. Once per run.
    bool start(Body body);
    void cancel();
    bool hasEnded() const { return m_worker.hasEnded(); }
    bool waitEnded(int milliseconds) { return m_worker.waitEnded(milliseconds); }

    // The view's answer to retryAsked(); nothing happens when no question is open.
    void answerRetry(bool retry);
    // The view is gone: the open question and every later one is answered "no retry", and a worker
    // still running is cancelled. Returns at once.
    void detachView();

    // UploadObserver: callable from any thread.
    void statusChanged(const QString& text) override;
    void itemChanged(int item, ItemState state, const QString& timeText, const QString& statusText) override;
    void progressChanged(qint64 bytesSoFar, qint64 totalBytes) override;
    // Asks the view through retryAsked() and blocks the worker until answerRetry() or detachView().
    bool askRetry() override;
    void finished(bool allUploaded, bool cancelled, const QString& finalText) override;

Q_SIGNALS:
    void statusReported(const QString& text);
    void itemReported(int item, UploadObserver::ItemState state, const QString& timeText, const QString& statusText);
    void progressReported(qint64 bytesSoFar, qint64 totalBytes);
    void retryAsked();
    void finishReported(bool allUploaded, bool cancelled, const QString& finalText);
    // The body has returned, whether or not it reported the job's end first.
    void workerEnded(bool cancelled);

private:
    void answerQuestion(bool retry);

    UploadJob& m_job;
    std::mutex m_questionMutex;
    std::optional<std::promise<bool>> m_question;
    bool m_viewGone = false;
    WorkerThread m_worker; // last: joined before the members its body uses go
};
