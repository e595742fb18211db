/*
 * Builds the service's HTML pages from the folder, document, account and token stores. Each page
 * method turns the optional token into an account with viewer. Pages about a folder first ask
 * folderRefusal, then assemble an HtmlPage and wrap it with page. Folder and tag pages list
 * documents through documentMarkup, which links files under /files/ and tags under /_t_/. The
 * token goes along as a query string, so following the links keeps the viewer signed in. Stored
 * addresses become links only for http and https.
 */
#include "http/webpages.h"

#include "http/htmlpage.h"
#include "store/servicecore.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

// Each path segment is encoded on its own, so the slashes stay separators. Example: document 7,
// "pics/a b.jpg" and "?token=x" give /files/7/pics/, the encoded "a b.jpg", then ?token=x.
QString fileAddress(qint64 documentId, const QString& destination, const QString& query)
{
    QStringList segments;
    for (const QString& part : destination.split(u'/'))
        segments.append(HtmlPage::encoded(part));
    return QStringLiteral("/files/%1/%2%3").arg(QString::number(documentId), segments.join(u'/'), query);
}

QString folderAddress(const Folder& folder, const QString& query)
{
    // The address always uses the folder's uuid, never its web name, with the query after the
    // trailing slash.
    return QStringLiteral("/webfolder/%1/%2").arg(HtmlPage::encoded(folder.uuid), query);
}

// Only web addresses become links; anything else (javascript: and the like) stays text.
QString sourceMarkup(const QString& source)
{
    const QUrl url(source);
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
        return HtmlPage::link(source, source);
    // Escaped, so a refused address is still shown as text and cannot add markup.
    return HtmlPage::escape(source);
}

QString kinMarkup(const ProfileEntry& entry)
{
    // An entry without a name shows its address instead. The same http/https rule as sourceMarkup
    // decides whether it becomes a link.
    const QString name = entry.name.isEmpty() ? entry.address : entry.name;
    const QUrl url(entry.address);
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
        return HtmlPage::link(entry.address, name);
    return HtmlPage::escape(name);
}

// Case-folded on both sides. Example: tags "Trip, beach" and wanted ["BEACH"] give present {trip,
// beach}, so the result is true. An empty wanted list returns true, but tags() only calls this
// with wanted tags.
bool hasAllTags(const QString& documentTags, const QStringList& wanted)
{
    QSet<QString> present;
    for (const QString& tag : WebPages::splitTags(documentTags))
        present.insert(tag.toCaseFolded());
    for (const QString& tag : wanted) {
        if (!present.contains(tag.toCaseFolded()))
            return false;
    }
    return true;
}

const QList<QPair<QString, QString>>& helpPages()
{
    // help() matches these file names exactly, including case; any other name gets the 404 page.
    static const QList<QPair<QString, QString>> pages {
        { QStringLiteral("page1.jsp"), QStringLiteral("Sign in with the Vistrel agent in the notification area.") },
        { QStringLiteral("page2.jsp"), QStringLiteral("Upload files by choosing a folder, then \"Upload Now\".") },
        { QStringLiteral("page3.jsp"), QStringLiteral("Grab pages, pictures and links from your web browser.") },
        { QStringLiteral("page4.jsp"), QStringLiteral("Share a folder by adding members' e-mail addresses.") },
        { QStringLiteral("pageVoice.jsp"), QStringLiteral("Record your voice and upload the recording.") },
        { QStringLiteral("pageVideo.jsp"), QStringLiteral("Record video with the separately installed recorder.") },
    };
    return pages;
}

} // namespace

WebPages::WebPages(ServiceCore& core)
    : m_core(core)
{
}

HttpReply WebPages::page(const HtmlPage& page, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = page.toUtf8();
    return reply;
}

HttpReply WebPages::notFound()
{
    HtmlPage html(QStringLiteral("Not found"));
    html.addHeading(QStringLiteral("Not found"));
    html.addParagraph(QStringLiteral("There is no such page on this service."));
    return page(html, 404);
}

HttpReply WebPages::forbidden()
{
    HtmlPage html(QStringLiteral("Private folder"));
    html.addHeading(QStringLiteral("Private folder"));
    html.addParagraph(QStringLiteral("This folder is shared only with its members. Open it from the Vistrel agent "
                                     "while you are signed in as its owner or as a member."));
    return page(html, 403);
}

// Runs of commas and white space count as one separator. Example: "a, b  c," gives ["a", "b",
// "c"]; SkipEmptyParts drops the empty piece at the end.
QStringList WebPages::splitTags(const QString& tags)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return tags.split(separators, Qt::SkipEmptyParts);
}

std::optional<Account> WebPages::viewer(const QString& token)
{
    // A token that userFor does not know, including an empty one, gives no account, and the page
    // is shown to an anonymous visitor.
    const std::optional<qint64> userId = m_core.tokens().userFor(token);
    return userId ? m_core.accounts().find(*userId) : std::nullopt;
}

QString WebPages::tokenQuery(const QString& token)
{
    // Anonymous visitors get no query, so their links carry no empty token parameter.
    return token.isEmpty() ? QString() : QStringLiteral("?token=") + HtmlPage::encoded(token);
}

std::optional<Folder> WebPages::findFolder(const QString& id)
{
    // The uuid is tried first, so an identifier that is both one folder's uuid and another's web
    // name opens the uuid's folder.
    std::optional<Folder> folder = m_core.folders().findByUuid(id);
    return folder ? folder : m_core.folders().findByWebName(id);
}

// nullopt means the page may be shown. A missing folder is 404. An anonymous viewer gets
// Access::None, and mayRead decides from the folder itself whether that still allows reading;
// otherwise the reply is 403.
std::optional<HttpReply> WebPages::folderRefusal(
    const std::optional<Folder>& folder, const std::optional<Account>& viewer)
{
    if (!folder)
        return notFound();
    const FolderStore::Access access = viewer ? m_core.folders().access(*folder, *viewer) : FolderStore::Access::None;
    if (!FolderStore::mayRead(*folder, access))
        return forbidden();
    return std::nullopt;
}

HttpReply WebPages::home()
{
    HtmlPage html(QStringLiteral("Vistrel"));
    html.addHeading(QStringLiteral("Vistrel local service"));
    html.addParagraph(QStringLiteral("Keep files, photos, recordings and pieces of web pages in online folders, "
                                     "describe and tag them, and share the folders."));
    html.addMarkup(HtmlPage::link(QStringLiteral("/SignInAction.qz?action=checksign"), QStringLiteral("My Vistrel")));
    return page(html);
}

HttpReply WebPages::signIn(const QString& token)
{
    const std::optional<Account> account = viewer(token);
    HtmlPage html(QStringLiteral("My Vistrel"));
    html.addHeading(QStringLiteral("My Vistrel"));
    if (!account) {
        html.addParagraph(QStringLiteral("You are not signed in. Sign in with the Vistrel agent, then open "
                                         "\"My Vistrel\" from its menu."));
        return page(html);
    }
    html.addParagraph(QStringLiteral("Signed in as %1.").arg(account->email));
    QString list = QStringLiteral("<ul>");
    // Folders owned by someone else are marked with the owner's e-mail address, which is escaped.
    for (const Folder& folder : m_core.folders().foldersOf(*account)) {
        const QString owner
            = folder.ownerId == account->id ? QString() : QStringLiteral(" (shared by %1)").arg(folder.ownerEmail);
        list
            += QStringLiteral("<li>%1%2</li>")
                   .arg(HtmlPage::link(folderAddress(folder, tokenQuery(token)), folder.name), HtmlPage::escape(owner));
    }
    html.addMarkup(list + QStringLiteral("</ul>"));
    return page(html);
}

HttpReply WebPages::newAccount()
{
    HtmlPage html(QStringLiteral("New account"));
    html.addHeading(QStringLiteral("New account"));
    html.addParagraph(QStringLiteral("Accounts of this local service are made by its administrator with "
                                     "\"vistrel-localservice --data DIR --add-user EMAIL PASSWORD\"."));
    return page(html);
}

HttpReply WebPages::forgotPassword()
{
    HtmlPage html(QStringLiteral("Forgotten password"));
    html.addHeading(QStringLiteral("Forgotten password"));
    html.addParagraph(QStringLiteral("Passwords are kept only as salted hashes and cannot be sent to you. Ask the "
                                     "administrator of this local service for a new account."));
    return page(html);
}

HttpReply WebPages::help(const QString& name)
{
    for (const auto& [pageName, text] : helpPages()) {
        if (pageName != name)
            continue;
        HtmlPage html(QStringLiteral("Vistrel help"));
        html.addHeading(QStringLiteral("Vistrel help"));
        html.addParagraph(text);
        return page(html);
    }
    return notFound();
}

HttpReply WebPages::folder(const QString& id, const QString& token)
{
    const std::optional<Folder> folder = findFolder(id);
    if (const auto refusal = folderRefusal(folder, viewer(token)))
        return *refusal;
    HtmlPage html(folder->name);
    html.addHeading(folder->name);
    if (!folder->description.isEmpty())
        html.addParagraph(folder->description);
    html.addParagraph(QStringLiteral("Owner: %1").arg(folder->ownerEmail));
    // Documents are listed in the order DocumentStore returns them; an empty list gets a notice
    // instead.
    const QList<StoredDocument> documents = m_core.documents().documents(folder->id);
    if (documents.isEmpty())
        html.addParagraph(QStringLiteral("This folder is empty."));
    for (const StoredDocument& document : documents)
        html.addMarkup(documentMarkup(document, token));
    return page(html);
}

QString WebPages::documentMarkup(const StoredDocument& document, const QString& token)
{
    const QString query = tokenQuery(token);
    QString markup = QStringLiteral("<div class=\"doc\">");
    // A thumbnail is a file named after the main file plus ".qz_thumb" in the same upload. It is
    // only looked up when both the upload and the main file are known.
    const QString thumbnail = document.mainFile + QStringLiteral(".qz_thumb");
    if (!document.uploadId.isEmpty() && !document.mainFile.isEmpty()
        && m_core.documents().hasFile(document.uploadId, thumbnail)) {
        markup += QStringLiteral("<img src=\"%1\" alt=\"%2\">")
                      .arg(HtmlPage::escape(fileAddress(document.id, thumbnail, query)),
                          HtmlPage::escape(document.record.name));
    }
    markup += QStringLiteral("<h2>%1</h2>").arg(HtmlPage::escape(document.record.name));
    if (!document.record.description.isEmpty())
        markup += QStringLiteral("<p>%1</p>").arg(HtmlPage::escape(document.record.description));
    QString tagLinks;
    // Each tag links to its own tag page with the viewer's token, so tags can be followed one at a
    // time.
    for (const QString& tag : splitTags(document.record.tags))
        tagLinks += HtmlPage::link(QStringLiteral("/_t_/") + HtmlPage::encoded(tag) + u'/' + query, tag);
    if (!tagLinks.isEmpty())
        markup += QStringLiteral("<p class=\"tags\">Tags: %1</p>").arg(tagLinks);
    if (!document.record.sourceAddress.isEmpty())
        markup += QStringLiteral("<p>Source: %1</p>").arg(sourceMarkup(document.record.sourceAddress));
    // Documents without an upload have no files, so the file list is left out rather than shown
    // empty.
    if (!document.uploadId.isEmpty()) {
        markup += QStringLiteral("<ul>");
        for (const StoredFile& file : m_core.documents().files(document.uploadId)) {
            markup += QStringLiteral("<li>%1 (%2 bytes)</li>")
                          .arg(HtmlPage::link(fileAddress(document.id, file.destination, query), file.destination),
                              QString::number(file.size));
        }
        markup += QStringLiteral("</ul>");
    }
    return markup + QStringLiteral("</div>");
}

HttpReply WebPages::tags(const QString& tagText, const QString& token)
{
    const QStringList wanted = splitTags(tagText);
    const std::optional<Account> account = viewer(token);
    HtmlPage html(wanted.isEmpty() ? QStringLiteral("Tags") : QStringLiteral("Tagged %1").arg(wanted.join(u' ')));
    html.addHeading(wanted.isEmpty() ? QStringLiteral("Tags") : QStringLiteral("Tagged %1").arg(wanted.join(u' ')));
    QStringList allTags;
    int shown = 0;
    // A null account asks for the folders an anonymous visitor can see.
    for (const Folder& folder : m_core.folders().visibleTo(account ? &*account : nullptr)) {
        for (const StoredDocument& document : m_core.documents().documents(folder.id)) {
            // Tags are gathered from every visible document, even when filtering, but the list is
            // only used when no tags were asked for.
            allTags += splitTags(document.record.tags);
            if (!wanted.isEmpty() && hasAllTags(document.record.tags, wanted)) {
                html.addMarkup(documentMarkup(document, token));
                ++shown;
            }
        }
    }
    if (wanted.isEmpty()) {
        // removeDuplicates compares exactly, so "Beach" and "beach" both stay in the list.
        allTags.removeDuplicates();
        QString links;
        for (const QString& tag : std::as_const(allTags))
            links += HtmlPage::link(QStringLiteral("/_t_/") + HtmlPage::encoded(tag) + u'/' + tokenQuery(token), tag);
        html.addMarkup(QStringLiteral("<p class=\"tags\">%1</p>").arg(links));
    } else if (shown == 0) {
        html.addParagraph(QStringLiteral("Nothing you can see carries these tags."));
    }
    return page(html);
}

HttpReply WebPages::socialKin(const QString& token)
{
    const std::optional<Account> account = viewer(token);
    HtmlPage html(QStringLiteral("People and places"));
    html.addHeading(QStringLiteral("People and places"));
    if (!account) {
        html.addParagraph(QStringLiteral("Sign in with the Vistrel agent to see your lists."));
        return page(html);
    }
    // Both lists are shown in this order, each under its own heading.
    const QList<QPair<QString, AccountStore::KinList>> lists {
        { QStringLiteral("New"), AccountStore::KinList::New },
        { QStringLiteral("Popular"), AccountStore::KinList::Popular },
    };
    for (const auto& [title, list] : lists) {
        QString markup = QStringLiteral("<h2>%1</h2><ul>").arg(title);
        for (const ProfileEntry& entry : m_core.accounts().kin(account->id, list))
            markup += QStringLiteral("<li>%1</li>").arg(kinMarkup(entry));
        html.addMarkup(markup + QStringLiteral("</ul>"));
    }
    return page(html);
}

HttpReply WebPages::slideshowEditor(const QString& folderUuid, const QString& token)
{
    // Unlike folder(), only a uuid is accepted here, not a web name.
    const std::optional<Folder> folder = m_core.folders().findByUuid(folderUuid);
    if (const auto refusal = folderRefusal(folder, viewer(token)))
        return *refusal;
    HtmlPage html(QStringLiteral("Slideshow of %1").arg(folder->name));
    html.addHeading(QStringLiteral("Slideshow of %1").arg(folder->name));
    QString markup = QStringLiteral("<ol>");
    for (const StoredDocument& document : m_core.documents().documents(folder->id)) {
        // Documents without an upload have no files or thumbnail, so they are left out of the
        // slideshow.
        if (document.uploadId.isEmpty())
            continue;
        const QString thumbnail = document.mainFile + QStringLiteral(".qz_thumb");
        const bool hasThumbnail = m_core.documents().hasFile(document.uploadId, thumbnail);
        markup += QStringLiteral("<li>%1 %2</li>")
                      .arg(hasThumbnail
                              ? QStringLiteral("<img src=\"%1\" alt=\"\">")
                                    .arg(HtmlPage::escape(fileAddress(document.id, thumbnail, tokenQuery(token))))
                              : QString(),
                          HtmlPage::escape(document.record.name));
    }
    html.addMarkup(markup + QStringLiteral("</ol>"));
    return page(html);
}

HttpReply WebPages::videoDownload()
{
    HtmlPage html(QStringLiteral("Video recorder"));
    html.addHeading(QStringLiteral("Video recorder"));
    html.addParagraph(QStringLiteral("The video recorder is installed separately; this local service does not offer "
                                     "it for download."));
    return page(html);
}
