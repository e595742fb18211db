/*
 * Turns grab requests into grab jobs and emits them through jobHandedOver once someone is signed
 * in. Single-item grabs (files, pieces, web addresses and notes) go through handOver. Automation
 * clients instead build multi-item jobs with start and addUrl in the open-job table. whenSignedIn
 * is the single gate: it answers at once when signed in, otherwise it defers to the sign-in gate
 * callback if one is set, or requests sign-in and reports failure. Each grab function ends by
 * calling its Done callback with an empty text on success or with the error.
 */
#include "service/grabrequests.h"

#include "core/cachefilename.h"
#include "core/htmlpiecewriter.h"
#include "service/agentstrings.h"
#include "service/sessionstate.h"

#include <QFile>
#include <QPointer>

GrabRequests::GrabRequests(const SessionState& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
{
}

QString GrabRequests::signedOutText()
{
    return QStringLiteral(
        "Nobody is signed in to Vistrel, so the grab was dropped; the sign-in window is open. Sign in, then try "
        "again.");
}

// Each text is checked in order and only the first one over maxTextLength is reported; an empty
// result means they all fit.
QString GrabRequests::textProblem(const QStringList& texts)
{
    for (const QString& text : texts) {
        if (text.size() > maxTextLength)
            return QStringLiteral("A text of the grab is too long: %1 characters, at most %2.")
                .arg(text.size())
                .arg(maxTextLength);
    }
    return {};
}

// A file grab is a piece grab with zero width and height.
void GrabRequests::grabFile(const QString& url, const QString& sourceUrl, const QString& documentName, const Done& done)
{
    grabHtmlMorsel(url, sourceUrl, documentName, 0, 0, done);
}

void GrabRequests::grabHtmlMorsel(const QString& url, const QString& sourceUrl, const QString& documentName,
    qint32 width, qint32 height, const Done& done)
{
    GrabItem item;
    item.address = url;
    item.savePath = url;
    item.sourceAddress = sourceUrl;
    item.name = documentName;
    item.width = width;
    item.height = height;
    handOver(item, done);
}

void GrabRequests::grabWebAddress(const QString& url, const QString& documentName, bool isLink, const Done& done)
{
    GrabItem item;
    item.address = url;
    item.sourceAddress = url;
    item.name = documentName;
    item.link = isLink;
    item.webPage = !isLink;
    // Only a page that is saved gets a cache file; a link keeps savePath empty.
    if (item.webPage)
        item.savePath = CacheFileName::next(); // the page is saved there before it is uploaded
    handOver(item, done);
}

void GrabRequests::grabNote(const Done& done)
{
    // When signed out with no gate, whenSignedIn requests sign-in and fails at once, so no note
    // file is written.
    if (!m_session.isSignedIn() && !m_signInGate) {
        whenSignedIn(done);
        return;
    }
    GrabItem item;
    item.address = item.savePath = CacheFileName::next();
    item.note = true;
    item.name = AgentStrings::text(AgentStrings::MyNote);
    if (!HtmlPieceWriter(false, QString(), QString())
             .write(item.savePath, AgentStrings::text(AgentStrings::NoteText))) {
        done(QStringLiteral("The note could not be written to the cache folder."));
        return;
    }
    const QString notePath = item.savePath;
    // A failed hand-over deletes the note file written above, so it is not left in the cache.
    handOver(item, [done, notePath](const QString& error) {
        if (!error.isEmpty())
            QFile::remove(notePath);
        done(error);
    });
}

std::optional<GrabJobTable::Id> GrabRequests::start(const QString& owner, QString& error)
{
    // The limit counts only this owner's jobs, so one client's open jobs do not affect another's.
    if (m_open.countOwnedBy(owner) >= maxOpenJobsPerClient) {
        error = QStringLiteral("Too many grab jobs are open: at most %1 at once.").arg(maxOpenJobsPerClient);
        return std::nullopt;
    }
    return m_open.open(owner);
}

bool GrabRequests::addUrl(GrabJobTable::Id id, const QString& owner, const QString& url, const QString& name,
    const QString& description, const QString& sourceUrl, bool isLink, QString& error)
{
    GrabJob* job = m_open.find(id, owner);
    if (!job) {
        error = QStringLiteral("No grab job %1 is open.").arg(id);
        return false;
    }
    // The checks run in order: unknown job, then over-long text, then a full job. A refused call
    // leaves the job unchanged.
    error = textProblem({ url, name, description, sourceUrl });
    if (!error.isEmpty())
        return false;
    if (job->items.size() >= maxJobItems) {
        error = QStringLiteral("The grab job is full: at most %1 items.").arg(maxJobItems);
        return false;
    }
    GrabItem item;
    // A link item holds the URL only as its source address and leaves address and savePath empty.
    // A file item is built by GrabItem::forFile and then given the separate source URL.
    if (isLink) {
        item.link = true;
        item.sourceAddress = url;
    } else {
        item = GrabItem::forFile(url);
        item.sourceAddress = sourceUrl;
    }
    item.name = name;
    item.description = description;
    job->items.append(item);
    return true;
}

void GrabRequests::whenSignedIn(const Done& done)
{
    if (m_session.isSignedIn()) {
        done({});
        return;
    }
    if (m_signInGate) {
        m_signInGate(done);
        return;
    }
    // The grab is not held: sign-in is requested and the caller is told at once that the grab was
    // dropped.
    Q_EMIT signInRequested(false);
    done(signedOutText());
}

void GrabRequests::handOver(std::unique_ptr<GrabJob> job, const Done& done)
{
    // Kept here while the sign-in runs; dropped with the last copy of the callback otherwise.
    auto kept = std::make_shared<std::unique_ptr<GrabJob>>(std::move(job));
    // The lambda copies the shared pointer, so the callback stays copyable and the job lives as
    // long as any copy of it.
    whenSignedIn([kept, self = QPointer(this), done](const QString& error) {
        if (!error.isEmpty()) {
            done(error);
            return;
        }
        // The gate may answer later, by which time this object can be gone or nobody signed in;
        // both cases report signedOutText.
        if (!self || !self->m_session.isSignedIn()) {
            done(signedOutText());
            return;
        }
        // The job is passed by dereference; it stays owned by kept and is freed with the last copy
        // of the callback.
        Q_EMIT self->jobHandedOver(**kept);
        done({});
    });
}

// Wraps the single item in a fresh job so it takes the same path as any other job.
void GrabRequests::handOver(const GrabItem& item, const Done& done)
{
    auto job = std::make_unique<GrabJob>();
    job->items.append(item);
    handOver(std::move(job), done);
}
