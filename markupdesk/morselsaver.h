#pragma once

// Saves the live document of an editor page as a morsel: the HTML file, and beside it a "<name>_files"
// folder with a copy of every picture, background, script, style sheet (and what the style sheets
// refer to in turn) and each frame of the same origin as a file of its own. The page lists what its
// documents refer to and writes copies of them with the new references; every decision and every
// file is made here. Each resource is taken from the browser's cache through the page, else from the
// local file, else downloaded (bounded in time and size, the page as referrer, the suite's proxy). A
// resource that cannot be copied keeps its address and is reported as skipped; nothing is written
// outside the folder; the HTML file is replaced only once it is written whole.
// One save per object; GUI thread only; never waits in a nested loop.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

class PageBridge;
class QNetworkAccessManager;
class QWebEnginePage;
class ResourceNamer;

class MorselSaver : public QObject {
    Q_OBJECT

public:
    struct Job {
        QString filePath;
        bool newMorsel = true;
        bool isAddress = false; // links are made absolute first
        QString sourceUrl; // written as the "saved from url" comment
    };

    static constexpr qint64 sizeLimit = 50 * 1024 * 1024;
    static constexpr int timeoutMs = 30000;
    static constexpr int parallelFetches = 6;

    MorselSaver(QWebEnginePage* page, PageBridge* bridge, const Job& job, QObject* parent = nullptr);
    ~MorselSaver() override;

    // The file path without its extension, followed by "_files".
    static QString companionFolder(const QString& filePath);

    // False, with the reason, when the companion folder can neither be found nor made; nothing is
    // written then. Else the save runs and ends with finished.
    bool start(QString* reason);

Q_SIGNALS:
    // Percent with the status code: 1 pictures, 2 scripts, 3 style sheets, 4 done.
    void progress(int percent, int statusCode);
    void skipped(const QString& address, const QString& reason);
    void finished(bool ok, const QString& reason);

private:
    enum class Kind { Picture, Background, Script, Style, SheetPart };
    enum class State { Queued, Running, Done, Failed };
    struct Resource {
        QUrl url;
        QString name;
        Kind kind;
        QUrl referrer;
        State state = State::Queued;
    };
    struct Plan;
    struct Sheet {
        int resource;
        QString css;
    };

    void onCollected(const QVariant& tree);
    std::unique_ptr<Plan> plan(const QVariantMap& document, bool bare, int base);
    int want(const QUrl& url, Kind kind, const QUrl& referrer);
    void pump();
    void schedulePump();
    void fetch(int id);
    void onPageFetch(int id, bool ok, const QByteArray& data, const QString& reason);
    void download(int id);
    void copyLocal(int id);
    void store(int id, const QByteArray& data);
    void succeed(int id);
    void fail(int id, const QString& reason);
    void readSheet(int id);
    QString reference(const QUrl& url, bool bare) const;
    QString rewrittenCss(const QString& css, const QUrl& base, bool bare) const;
    QVariantMap edits(const Plan& plan) const;
    void finish();
    void onSerialized(const QVariant& result);
    bool writeFrames(const Plan& plan, const QVariantList& frames, QString* reason);
    bool writeDocument(const QString& path, const QString& html, QString* reason) const;
    void end(bool ok, const QString& reason);
    QString targetPath(int id) const;

    QPointer<QWebEnginePage> m_page;
    Job m_job;
    QString m_folder;
    QString m_folderName;
    bool m_createdFolder = false;
    std::unique_ptr<ResourceNamer> m_namer;
    QNetworkAccessManager* m_network;
    std::unique_ptr<Plan> m_plan;
    QList<Resource> m_resources;
    QHash<QUrl, int> m_byUrl;
    QList<int> m_queue;
    QList<Sheet> m_sheets;
    int m_running = 0;
    bool m_pumpScheduled = false;
    bool m_finishing = false;
    int m_idBase;
    int m_pictures = 0;
    int m_counter = 0;
    bool m_scriptsReported = false;
    bool m_stylesReported = false;
};
