#pragma once

#include "service/uploadjobtable.h"
// Complete types, so that the signals' window arguments are known to the meta-type system.
#include "windows/progresswindow.h"
#include "windows/slideshowofferdialog.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <future>
#include <memory>
#include <mutex>

class QWidget;
class SessionState;
class UploadJob;

// Shows upload jobs on the GUI thread. Its runner is the body of an ended job's thread: it prepares
// the job, has the job's upload run started and its progress window opened here, and waits until the
// run's worker has ended (or its window is gone first), so a finished job keeps no thread while its
// window shows the outcome. After a fully uploaded job of pictures into a folder with an address, the
// window's closing offers the slideshow.
// Progress windows are not modal and wait in the GUI thread's own event loop, so jobs running side by
// side never wait for or block each other's windows, nor the agent's other windows.
// Destroy it before the session's jobs: it closes what it still shows, which cancels those runs and
// waits for their workers, and lets every job thread that still waits for it end.
class UploadJobPresenter : public QObject {
    Q_OBJECT

public:
    explicit UploadJobPresenter(const SessionState& session, QObject* parent = nullptr);
    ~UploadJobPresenter() override;

    // The body of an ended job's thread. Safe to run after the presenter is gone: the job then ends
    // without being shown or uploaded.
    UploadJobTable::JobRunner runner() const;

Q_SIGNALS:
    void windowOpened(ProgressWindow* window);
    void slideshowOffered(SlideshowOfferDialog* dialog);

private:
    // What a job thread needs of the presenter, guarded so that it never posts to one that is gone.
    struct Link {
        std::mutex mutex;
        UploadJobPresenter* presenter = nullptr;
    };
    // Fulfilled when the job thread may end.
    using Release = std::shared_ptr<std::promise<void>>;

    static void runJob(const std::shared_ptr<Link>& link, UploadJob& job);
    static void release(const Release& done);
    void present(UploadJob& job, const Release& done);
    void windowClosed(bool offerSlideshow, const QString& folderId, const Release& done);
    void offerSlideshow(const QString& folderId, const Release& done);
    void keep(QWidget* window);

    const SessionState& m_session;
    std::shared_ptr<Link> m_link;
    QList<QPointer<QWidget>> m_windows;
    bool m_closing = false;
};
