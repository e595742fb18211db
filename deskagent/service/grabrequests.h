#pragma once

#include "service/grabjob.h"
#include "service/grabjobtable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class SessionState;

// The grabs that need no window, and the session requests of automation clients: a grab builds a
// job and hands it on (jobHandedOver, to be connected queued, so that the grab's caller is answered
// before any window opens). While nobody is signed in a job waits for the sign-in the session
// controller asks for (the dialog, or the automatic sign-in), through the sign-in gate; it goes ahead
// once a user is signed in and is dropped, with the reason, when the sign-in ends without one. Without
// a gate a signed-out job is dropped at once and the sign-in is asked for (signInRequested). Runs on
// the main thread.
class GrabRequests : public QObject {
    Q_OBJECT

public:
    // The fate of a grab, reported once: "" when its job was handed over (or, for whenSignedIn, a
    // user is signed in), else why not.
    using Done = std::function<void(const QString& error)>;
    // Calls `done` once a user is signed in, or with the reason when the sign-in ends without one.
    using SignInGate = std::function<void(Done done)>;

    // The longest text a grab takes, in characters (as SetMembers takes its member list): a path,
    // a web address, a name or a description is far shorter.
    static constexpr qsizetype maxTextLength = 64 * 1024;
    // The most items one grab job holds: the file manager's selection is at most 500 files.
    static constexpr qsizetype maxJobItems = 500;
    // The most jobs one client keeps open at once.
    static constexpr qsizetype maxOpenJobsPerClient = 16;

    explicit GrabRequests(const SessionState& session, QObject* parent = nullptr);

    void setSignInGate(SignInGate gate) { m_signInGate = std::move(gate); }
    // Why a signed-out grab was dropped when nobody could sign in meanwhile.
    static QString signedOutText();

    // The one-item grabs; `done` hears the fate of the job.
    void grabFile(const QString& url, const QString& sourceUrl, const QString& documentName, const Done& done);
    void grabHtmlMorsel(const QString& url, const QString& sourceUrl, const QString& documentName, qint32 width,
        qint32 height, const Done& done);
    void grabWebAddress(const QString& url, const QString& documentName, bool isLink, const Done& done);
    // The note's file is written before the job waits; a job that is dropped takes its file along.
    // Signed out without a gate, no note is written.
    void grabNote(const Done& done);

    // Jobs an automation client fills item by item; each belongs to the client (`owner`, its bus
    // connection) that opened it, and for any other an identifier names no open job. Each returns
    // false, with the reason in `error`, for an identifier that names no open job of the owner (and
    // then does nothing), a text that is too long, or a job or client that holds too much.
    std::optional<GrabJobTable::Id> start(const QString& owner, QString& error);
    bool addUrl(GrabJobTable::Id id, const QString& owner, const QString& url, const QString& name,
        const QString& description, const QString& sourceUrl, bool isLink, QString& error);
    // Takes the job out of the table to be handed over; null when `owner` has none open under `id`.
    std::unique_ptr<GrabJob> take(GrabJobTable::Id id, const QString& owner) { return m_open.take(id, owner); }
    bool cancel(GrabJobTable::Id id, const QString& owner) { return m_open.take(id, owner) != nullptr; }
    // Drops every job the client opened (it left the bus).
    void dropJobsOf(const QString& owner) { m_open.dropOwnedBy(owner); }

    // Hands a job to the main window, at once or after the sign-in.
    void handOver(std::unique_ptr<GrabJob> job, const Done& done);
    // Calls `done` with "" when a user is signed in, at once or after the sign-in; otherwise with why
    // not.
    void whenSignedIn(const Done& done);

    // Why a text of a grab is refused (too long), or "".
    static QString textProblem(const QStringList& texts);

Q_SIGNALS:
    // A job goes ahead: its windows are to open.
    void jobHandedOver(const GrabJob& job);
    // An automation client (or a signed-out grab without a gate) asks for the sign-in, allowing the
    // automatic one or not, or for the sign-out.
    void signInRequested(bool allowAutoSignIn);
    void signOutRequested();

private:
    void handOver(const GrabItem& item, const Done& done);

    const SessionState& m_session;
    SignInGate m_signInGate;
    GrabJobTable m_open;
};
