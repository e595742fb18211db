#pragma once

#include "http/httpreply.h"

#include <QString>
#include <QStringList>

#include <optional>

class HtmlPage;
class ServiceCore;
struct Account;
struct Folder;
struct StoredDocument;

// The service's web pages. Private folders need the token of their owner or of a member.
class WebPages {
public:
    explicit WebPages(ServiceCore& core);

    HttpReply home();
    HttpReply signIn(const QString& token);
    HttpReply newAccount();
    HttpReply forgotPassword();
    HttpReply help(const QString& page);
    HttpReply folder(const QString& id, const QString& token);
    HttpReply tags(const QString& tags, const QString& token);
    HttpReply socialKin(const QString& token);
    HttpReply slideshowEditor(const QString& folderUuid, const QString& token);
    HttpReply videoDownload();

    static HttpReply page(const HtmlPage& page, int status = 200);
    static HttpReply notFound();
    static HttpReply forbidden();
    // Tags are separated by commas or white space.
    static QStringList splitTags(const QString& tags);

private:
    std::optional<Account> viewer(const QString& token);
    // The folder by identifier or web name, or the page that refuses it.
    std::optional<HttpReply> folderRefusal(const std::optional<Folder>& folder, const std::optional<Account>& viewer);
    std::optional<Folder> findFolder(const QString& id);
    QString documentMarkup(const StoredDocument& document, const QString& token);
    static QString tokenQuery(const QString& token);

    ServiceCore& m_core;
};
