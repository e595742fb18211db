#pragma once

// Carries out the grabs the browser extension asks for, one request at a time, and answers each:
//   {"grab":"selection", "title", "url", "html", "text", "width", "height", "rtl"}
//       the selection becomes a morsel file in the cache folder, handed over with GrabHTMLMorsel;
//   {"grab":"page" | "link", "title", "url"}
//       the page's address is handed over with GrabWebAddress;
//   {"grab":"picture", "title", "url", "src", "data" (Base64, optional)}
//       the picture is copied into the cache folder under its own name and handed over with GrabFile.
// Requests with "toolbar" are the toolbar's (ToolbarService). An answer is {"ok": true} or {"ok": false, "error":
// "..."}, with the request's "id", "agent": false when the agent could not be reached and, for a picture, "copied".
// Lives on a worker thread: a grab waits for the agent and for downloads, never the host's pipe.
#include "toolbarservice.h"

#include <QDBusConnection>
#include <QJsonObject>
#include <QObject>
#include <QString>

class AgentConnection;

class WebGrabber : public QObject {
    Q_OBJECT

public:
    // Grabs write into `cacheFolder` (created when missing) and reach the agent over `bus`.
    WebGrabber(const QString& cacheFolder, const QDBusConnection& bus = QDBusConnection::sessionBus(),
        ToolbarService::FolderPicker folderPicker = {}, QObject* parent = nullptr);

    // The answer to one request; called directly by tests, queued by the host.
    QJsonObject answer(const QJsonObject& request);

public Q_SLOTS:
    void handle(const QJsonObject& request);

Q_SIGNALS:
    void answered(const QJsonObject& answer);

private:
    // The page a grab comes from, with the address and title rules applied.
    struct Page {
        QString title;
        QString sourceAddress;
    };
    static Page pageOf(const QJsonObject& request);

    QJsonObject grabSelection(const QJsonObject& request);
    QJsonObject grabPage(const QJsonObject& request, bool isLink);
    QJsonObject grabPicture(const QJsonObject& request);
    // Copies the picture into a new file of the cache folder; its path, or empty with `error` set.
    QString copyPicture(const QJsonObject& request, QString& error);
    bool ensureCacheFolder();
    static QString userAgent();

    QString m_cacheFolder;
    QDBusConnection m_bus;
    ToolbarService m_toolbar;
};
