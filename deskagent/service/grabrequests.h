#pragma once

#include "grabjobtable.h"

#include <QString>
#include <memory>

class QObject;
class SessionState;

// The grabs that need no window: they build a job and hand it to the main window, or, while nobody
// is signed in, ask the main window for the sign-in dialog and drop the job. Runs on the main thread.
class GrabRequests {
public:
    GrabRequests(const SessionState& session, QObject* mainWindow);

    // The one-item grabs; false when the job was dropped because nobody is signed in.
    bool grabFile(const QString& url, const QString& sourceUrl, const QString& documentName);
    bool grabHtmlMorsel(
        const QString& url, const QString& sourceUrl, const QString& documentName, qint32 width, qint32 height);
    bool grabWebAddress(const QString& url, const QString& documentName, bool isLink);
    // False also when the note's file cannot be written; nothing is handed over then. Signed out,
    // no note is written.
    bool grabNote();

    // Jobs an automation client fills item by item. Each returns false for an identifier that names
    // no open job, and then does nothing.
    GrabJobTable::Id start() { return m_open.open(); }
    bool addUrl(GrabJobTable::Id id, const QString& url, const QString& name, const QString& description,
        const QString& sourceUrl, bool isLink);
    // Hands the job over; a job without items is dropped, as there is nothing to upload, and so is
    // every job while nobody is signed in.
    enum class EndResult { NoSuchJob, Empty, HandedOver, SignedOut };
    EndResult end(GrabJobTable::Id id);
    bool cancel(GrabJobTable::Id id) { return m_open.take(id) != nullptr; }

    // Hands a job to the main window; false when nobody is signed in (the job is dropped then).
    bool handOver(std::unique_ptr<GrabJob> job);
    // True when a user is signed in; otherwise asks the main window for the sign-in dialog.
    bool requireSignIn() const;

private:
    bool handOver(const GrabItem& item);

    const SessionState& m_session;
    QObject* m_mainWindow;
    GrabJobTable m_open;
};
