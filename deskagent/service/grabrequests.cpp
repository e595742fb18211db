#include "grabrequests.h"

#include "agentstrings.h"
#include "cachefilename.h"
#include "grabjobmessage.h"
#include "htmlpiecewriter.h"
#include "sessionstate.h"

GrabRequests::GrabRequests(const SessionState& session, QObject* mainWindow)
    : m_session(session)
    , m_mainWindow(mainWindow)
{
}

bool GrabRequests::grabFile(const QString& url, const QString& sourceUrl, const QString& documentName)
{
    return grabHtmlMorsel(url, sourceUrl, documentName, 0, 0);
}

bool GrabRequests::grabHtmlMorsel(
    const QString& url, const QString& sourceUrl, const QString& documentName, qint32 width, qint32 height)
{
    GrabItem item;
    item.address = url;
    item.savePath = url;
    item.sourceAddress = sourceUrl;
    item.name = documentName;
    item.width = width;
    item.height = height;
    return handOver(item);
}

bool GrabRequests::grabWebAddress(const QString& url, const QString& documentName, bool isLink)
{
    GrabItem item;
    item.address = url;
    item.sourceAddress = url;
    item.name = documentName;
    item.link = isLink;
    item.webPage = !isLink;
    if (item.webPage)
        item.savePath = CacheFileName::next(); // the page is saved there before it is uploaded
    return handOver(item);
}

bool GrabRequests::grabNote()
{
    if (!requireSignIn())
        return false;
    GrabItem item;
    item.address = item.savePath = CacheFileName::next();
    item.note = true;
    item.name = AgentStrings::text(AgentStrings::MyNote);
    if (!HtmlPieceWriter(false, QString(), QString()).write(item.savePath, AgentStrings::text(AgentStrings::NoteText)))
        return false;
    return handOver(item);
}

bool GrabRequests::addUrl(GrabJobTable::Id id, const QString& url, const QString& name, const QString& description,
    const QString& sourceUrl, bool isLink)
{
    GrabJob* job = m_open.find(id);
    if (!job)
        return false;
    GrabItem item;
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

GrabRequests::EndResult GrabRequests::end(GrabJobTable::Id id)
{
    std::unique_ptr<GrabJob> job = m_open.take(id);
    if (!job)
        return EndResult::NoSuchJob;
    if (job->items.isEmpty())
        return EndResult::Empty;
    return handOver(std::move(job)) ? EndResult::HandedOver : EndResult::SignedOut;
}

bool GrabRequests::handOver(std::unique_ptr<GrabJob> job)
{
    if (!requireSignIn())
        return false;
    GrabJobMessage::post(m_mainWindow, std::move(job));
    return true;
}

bool GrabRequests::requireSignIn() const
{
    if (m_session.isSignedIn())
        return true;
    AgentMessage::post(m_mainWindow, AgentMessage::WM_APP_SIGNINREQUEST, 0, 1);
    return false;
}

bool GrabRequests::handOver(const GrabItem& item)
{
    auto job = std::make_unique<GrabJob>();
    job->items.append(item);
    return handOver(std::move(job));
}
