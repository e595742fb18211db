/*
 * Copies everything a page's documents refer to into a companion folder, then has the page write
 * HTML that points at the copies. start makes the folder and asks the editor script to collect
 * each document's items, styles and frames. plan turns that answer into a tree of Plans, and want
 * registers each distinct URL once in m_resources, m_byUrl and m_queue. pump runs a bounded number
 * of copies at a time; each copy ends in succeed or fail, which schedule pump again, and a copied
 * style sheet may add further resources. With nothing left, finish rewrites the copied sheets and
 * asks the page to serialize, and onSerialized writes the frame files and then the main file.
 */
#include "morselsaver.h"

#include "core/agentsettings.h"
#include "core/htmlpiecewriter.h"
#include "cssreferences.h"
#include "markupprofile.h"
#include "pagebridge.h"
#include "resourcenamer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>

// One document's part of the save: the attributes to point at copies, the style texts to rewrite,
// and a child Plan for each frame, in the nesting the page reported.
struct MorselSaver::Plan {
    QUrl base;
    // True for frame documents, whose files sit inside the companion folder and so refer to copies
    // by bare file name.
    bool bare = false;
    int element = -1; // the frame element in the parent document
    QString fileName; // the frame's file
    struct Attribute {
        int element;
        QString attribute;
        QUrl url;
    };
    struct Style {
        int element;
        bool inlineStyle;
        QString css;
    };
    QList<Attribute> attributes;
    QList<Style> styles;
    std::vector<std::unique_ptr<Plan>> frames;
};

namespace {

constexpr int readChunk = 64 * 1024;
// Each saver owns a block of 2^20 fetch ids starting at its base. Answers arriving through a
// shared bridge can then be told apart by subtracting the base.
constexpr int fetchIdsPerSave = 1 << 20;
int nextIdBase = 0;

bool isWebAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Browsers take local style sheets and scripts by their file name's ending.
QString suffixFor(bool style, bool script)
{
    return style ? QStringLiteral(".css") : script ? QStringLiteral(".js") : QString();
}

} // namespace

MorselSaver::MorselSaver(QWebEnginePage* page, PageBridge* bridge, const Job& job, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_job(job)
    , m_folder(companionFolder(job.filePath))
    , m_folderName(QFileInfo(m_folder).fileName())
    , m_network(new QNetworkAccessManager(this))
    , m_idBase(nextIdBase)
{
    // Bases step by 1048576 and wrap below 2^30, so the base returns to 0 after 1024 savers.
    nextIdBase = (nextIdBase + fetchIdsPerSave) % (1 << 30);
    // Page fetch answers arrive only through the bridge. Every saver connected to it sees every
    // answer, and onPageFetch keeps only the ids in its own range.
    if (bridge)
        connect(bridge, &PageBridge::fetchEnded, this, &MorselSaver::onPageFetch);
    const AgentSettings::Proxy proxy = AgentSettings::instance().proxy();
    // An empty host leaves the manager's proxy setting untouched.
    if (!proxy.host.isEmpty())
        m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, proxy.port.toUShort()));
    // Redirects are followed unless they go from https to http. A transfer aborts after 30 s
    // without data.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setTransferTimeout(timeoutMs);
}

MorselSaver::~MorselSaver() = default;

QString MorselSaver::companionFolder(const QString& filePath)
{
    const QFileInfo file(filePath);
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "/a/page.htm" gives "/a/page_files" and "a.b.htm" gives "a.b_files". A leading
    // dot, as in ".x", is kept: ".x_files".
    return file.dir().filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral("_files"));
}

bool MorselSaver::start(QString* reason)
{
    const QFileInfo folder(m_folder);
    if (!folder.isDir()) {
        // A path that exists but is not a folder, or a folder mkpath cannot make, fails before
        // anything is written.
        if (folder.exists() || !QDir().mkpath(m_folder)) {
            *reason = tr("The folder %1 cannot be made.").arg(m_folder);
            return false;
        }
        // Only a folder made here is removed again when the save fails.
        m_createdFolder = true;
    }
    m_namer = std::make_unique<ResourceNamer>(m_folder, m_job.newMorsel);
    // The QPointer guard drops the answer if the saver was deleted while the script ran.
    m_page->runJavaScript(QStringLiteral("window.vistrel.collect()"), MarkupProfile::editorWorld,
        [self = QPointer<MorselSaver>(this)](const QVariant& tree) {
            if (self)
                self->onCollected(tree);
        });
    return true;
}

void MorselSaver::onCollected(const QVariant& tree)
{
    const QVariantMap document = tree.toMap();
    // A reply that is not an object, or an empty one, means there is nothing to save.
    if (document.isEmpty()) {
        end(false, tr("The document cannot be read."));
        return;
    }
    // The want calls in plan fill m_queue in collection order. The sort then groups it by kind
    // number halved: Picture (0) and Background (1) give 0, Script (2) and Style (3) give 1,
    // SheetPart (4) gives 2. The sort is stable, so order within each group is kept.
    m_plan = plan(document, false, 0);
    // Pictures first, then scripts, then style sheets, as the progress tells.
    std::stable_sort(m_queue.begin(), m_queue.end(),
        [this](int a, int b) { return int(m_resources[a].kind) / 2 < int(m_resources[b].kind) / 2; });
    // Only pictures count, not backgrounds; the count sets the progress scale in pump.
    for (const Resource& resource : std::as_const(m_resources))
        m_pictures += resource.kind == Kind::Picture ? 1 : 0;
    // The first batch of copies starts from the event loop, not from inside this callback.
    schedulePump();
}

std::unique_ptr<MorselSaver::Plan> MorselSaver::plan(const QVariantMap& document, bool bare, int base)
{
    auto result = std::make_unique<Plan>();
    result->base = QUrl(document.value(QStringLiteral("base")).toString());
    result->bare = bare;
    const QUrl documentUrl(document.value(QStringLiteral("url")).toString());
    for (const QVariant& value : document.value(QStringLiteral("items")).toList()) {
        const QVariantMap item = value.toMap();
        const QString kindName = item.value(QStringLiteral("kind")).toString();
        const Kind kind = kindName == QLatin1String("picture") ? Kind::Picture
            : kindName == QLatin1String("script")              ? Kind::Script
            : kindName == QLatin1String("style")               ? Kind::Style
                                                               : Kind::Background;
        const QUrl url(item.value(QStringLiteral("url")).toString());
        // Only items whose URL want accepts become attribute edits; the rest keep their value in
        // the page.
        if (want(url, kind, documentUrl) >= 0)
            result->attributes.append(
                { item.value(QStringLiteral("n")).toInt(), item.value(QStringLiteral("attribute")).toString(), url });
    }
    for (const QVariant& value : document.value(QStringLiteral("styles")).toList()) {
        const QVariantMap style = value.toMap();
        const QString css = style.value(QStringLiteral("css")).toString();
        // References in style text are only registered for copying here; the text itself is
        // rewritten in edits once each copy's outcome is known. Targets of @import become Style,
        // so they are read for their own references; all others become SheetPart.
        for (const CssReferences::Reference& reference : CssReferences::find(css))
            want(result->base.resolved(QUrl(reference.address)), reference.import ? Kind::Style : Kind::SheetPart,
                documentUrl);
        result->styles.append(
            { style.value(QStringLiteral("n")).toInt(), style.value(QStringLiteral("inline")).toBool(), css });
    }
    int index = 0;
    for (const QVariant& value : document.value(QStringLiteral("frames")).toList()) {
        ++index;
        const QVariantMap frame = value.toMap();
        // A frame's own frames get base 10 * index. For example, the second frame of the main
        // document is Frame2.htm, and that frame's first frame is Frame21.htm.
        auto framePlan = plan(frame.value(QStringLiteral("document")).toMap(), true, 10 * index);
        framePlan->element = frame.value(QStringLiteral("n")).toInt();
        framePlan->fileName = QStringLiteral("Frame%1.htm").arg(base + index);
        result->frames.push_back(std::move(framePlan));
    }
    return result;
}

int MorselSaver::want(const QUrl& url, Kind kind, const QUrl& referrer)
{
    // A URL seen before returns its first id, with its first kind and name, so each address is
    // copied at most once.
    if (const auto found = m_byUrl.constFind(url); found != m_byUrl.constEnd())
        return *found;
    if (!url.isValid() || (!isWebAddress(url) && !url.isLocalFile()))
        return -1; // data:, blob: and the like stay as they are
    const bool style = kind == Kind::Style;
    // Style sheets get a ".css" ending and scripts a ".js" ending; other kinds get none forced.
    const auto claim = m_namer->claim(url, ResourceNamer::proposedName(url), suffixFor(style, kind == Kind::Script));
    if (!claim) {
        Q_EMIT skipped(url.toDisplayString(), tr("no free file name"));
        return -1;
    }
    const int id = int(m_resources.size());
    // A claim that needs no copy is Done at once, so reference points at its name without any
    // fetch.
    m_resources.append({ url, claim->name, kind, referrer, claim->copy ? State::Queued : State::Done });
    m_byUrl.insert(url, id);
    if (claim->copy)
        m_queue.append(id);
    return id;
}

void MorselSaver::schedulePump()
{
    // Many requests in one turn of the event loop lead to a single pump. Deferring pump also stops
    // copyLocal, which finishes synchronously inside pump's loop, from re-entering it through
    // succeed or fail.
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pumpScheduled = false;
        pump();
    });
}

void MorselSaver::pump()
{
    // At most parallelFetches (6) copies run at once; each one taken stays Running until succeed
    // or fail.
    while (m_running < parallelFetches && !m_queue.isEmpty()) {
        const int id = m_queue.takeFirst();
        const Kind kind = m_resources[id].kind;
        // The scale has one step per picture plus 4. For example, with 6 pictures the total is 10:
        // pictures report 10% to 60%, the first script 70% and the first sheet 80%, and
        // onSerialized reports 100%.
        const int total = m_pictures + 4;
        if (kind == Kind::Picture) {
            Q_EMIT progress(++m_counter * 100 / total, 1);
        } else if (kind == Kind::Script && !m_scriptsReported) {
            m_scriptsReported = true;
            Q_EMIT progress(++m_counter * 100 / total, 2);
        } else if (kind == Kind::Style && !m_stylesReported) {
            m_stylesReported = true;
            Q_EMIT progress(++m_counter * 100 / total, 3);
        }
        ++m_running;
        m_resources[id].state = State::Running;
        fetch(id);
    }
    // Finishing needs an empty queue, nothing running and a plan. m_finishing stops later pumps
    // from finishing a second time.
    if (m_running == 0 && m_queue.isEmpty() && m_plan && !m_finishing)
        finish();
}

QString MorselSaver::targetPath(int id) const { return QDir(m_folder).filePath(m_resources[id].name); }

void MorselSaver::fetch(int id)
{
    const Resource& resource = m_resources[id];
    if (resource.url.isLocalFile()) {
        copyLocal(id);
        return;
    }
    // The page's fetch id is offset by m_idBase. The URL is serialized as a one-element JSON array
    // and the brackets are cut off, which leaves a quoted, escaped string literal: a"b becomes
    // "a\"b".
    const QString call = QStringLiteral("window.vistrel.fetch(%1, %2, %3, %4)")
                             .arg(m_idBase + id)
                             .arg(QString::fromUtf8(
                                 QJsonDocument(QJsonArray { resource.url.toString() }).toJson(QJsonDocument::Compact))
                                      .mid(1)
                                      .chopped(1))
                             .arg(sizeLimit)
                             .arg(timeoutMs);
    m_page->runJavaScript(
        call, MarkupProfile::editorWorld, [self = QPointer<MorselSaver>(this), id](const QVariant& started) {
            // A false answer means the page did not take the fetch, so the resource is downloaded
            // here instead. A true answer waits for onPageFetch.
            if (self && !started.toBool())
                self->download(id);
        });
}

void MorselSaver::onPageFetch(int fetchId, bool ok, const QByteArray& data, const QString&)
{
    const int id = fetchId - m_idBase;
    // The id must be in this saver's range and still running; any other answer is ignored.
    if (id < 0 || id >= m_resources.size() || m_resources[id].state != State::Running)
        return;
    // A page fetch that fails falls back to a download; the page's reason is not used.
    if (ok)
        store(id, data);
    else
        download(id);
}

void MorselSaver::download(int id)
{
    const Resource& resource = m_resources[id];
    QNetworkRequest request(resource.url);
    // A Referer header is sent only when the referrer is a web address, never for local documents.
    if (isWebAddress(resource.referrer))
        request.setRawHeader("Referer", resource.referrer.toEncoded());
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("Vistrel (%1)").arg(AgentSettings::instance().serviceBaseAddress()));
    // Both handlers write into one QSaveFile, so nothing appears at the target path until commit.
    auto file = std::make_shared<QSaveFile>(targetPath(id));
    if (!file->open(QIODevice::WriteOnly)) {
        fail(id, file->errorString());
        return;
    }
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::readyRead, this, [reply, file] {
        // The limit of 52428800 bytes is checked before each write. The abort makes finished see
        // an error and take the failure path.
        if (file->size() + reply->bytesAvailable() > sizeLimit) {
            file->cancelWriting();
            reply->abort();
            return;
        }
        file->write(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, id] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any network error, or a status outside 200 to 299, fails the copy and leaves no file at
        // the target path.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            file->cancelWriting();
            fail(id, status > 0 ? tr("HTTP status %1").arg(status) : reply->errorString());
            return;
        }
        // Data received after the last readyRead is written before the final size check and
        // commit.
        file->write(reply->readAll());
        if (file->size() > sizeLimit || !file->commit()) {
            file->cancelWriting();
            fail(id, tr("too large or not written"));
            return;
        }
        succeed(id);
    });
}

void MorselSaver::copyLocal(int id)
{
    QFile source(m_resources[id].url.toLocalFile());
    const QFileInfo info(source);
    // The size is checked before reading, so a file over the limit is never opened.
    if (!info.isFile() || info.size() > sizeLimit || !source.open(QIODevice::ReadOnly)) {
        fail(id, tr("not a readable file of at most %1 bytes").arg(sizeLimit));
        return;
    }
    QSaveFile target(targetPath(id));
    if (!target.open(QIODevice::WriteOnly)) {
        fail(id, target.errorString());
        return;
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(readChunk);
        // An empty chunk before the end, or a short write, counts as a failed copy.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            fail(id, tr("cannot be copied"));
            return;
        }
    }
    if (!target.commit()) {
        fail(id, target.errorString());
        return;
    }
    succeed(id);
}

void MorselSaver::store(int id, const QByteArray& data)
{
    QSaveFile target(targetPath(id));
    if (data.size() > sizeLimit || !target.open(QIODevice::WriteOnly) || target.write(data) != data.size()
        || !target.commit()) {
        fail(id, tr("cannot be written"));
        return;
    }
    succeed(id);
}

void MorselSaver::succeed(int id)
{
    m_resources[id].state = State::Done;
    // The sheet is read before the running count drops, so any resources it adds are already
    // queued when pump next runs.
    if (m_resources[id].kind == Kind::Style)
        readSheet(id);
    --m_running;
    schedulePump();
}

void MorselSaver::fail(int id, const QString& reason)
{
    m_resources[id].state = State::Failed;
    Q_EMIT skipped(m_resources[id].url.toDisplayString(), reason);
    --m_running;
    schedulePump();
}

void MorselSaver::readSheet(int id)
{
    // A sheet that cannot be reopened stays as copied and is left out of the rewrite in finish.
    QFile file(targetPath(id));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString css = QString::fromUtf8(file.readAll());
    const QUrl sheetUrl = m_resources[id].url;
    // The sheet's references resolve against the sheet's own URL, which is also their referrer.
    for (const CssReferences::Reference& reference : CssReferences::find(css))
        want(sheetUrl.resolved(QUrl(reference.address)), reference.import ? Kind::Style : Kind::SheetPart, sheetUrl);
    m_sheets.append({ id, css });
}

QString MorselSaver::reference(const QUrl& url, bool bare) const
{
    const auto found = m_byUrl.constFind(url);
    // Failed, skipped or unfinished resources keep their original, fully encoded address.
    if (found == m_byUrl.constEnd() || m_resources[*found].state != State::Done)
        return url.toString(QUrl::FullyEncoded);
    const QString name = QString::fromUtf8(QUrl::toPercentEncoding(m_resources[*found].name));
    // For example, folder "my page_files" and name "a b.png" give "my%20page_files/a%20b.png", or
    // "a%20b.png" when bare.
    return bare ? name : QString::fromUtf8(QUrl::toPercentEncoding(m_folderName)) + QLatin1Char('/') + name;
}

QString MorselSaver::rewrittenCss(const QString& css, const QUrl& base, bool bare) const
{
    return CssReferences::rewrite(css, [&](const CssReferences::Reference& found) -> std::optional<QString> {
        const QUrl url = base.resolved(QUrl(found.address));
        // References other than web or local file addresses get no replacement.
        if (!isWebAddress(url) && !url.isLocalFile())
            return std::nullopt;
        return reference(url, bare);
    });
}

QVariantMap MorselSaver::edits(const Plan& plan) const
{
    QVariantList attributes;
    for (const Plan::Attribute& attribute : plan.attributes)
        attributes.append(QVariantMap { { QStringLiteral("n"), attribute.element },
            { QStringLiteral("attribute"), attribute.attribute },
            { QStringLiteral("value"), reference(attribute.url, plan.bare) } });
    QVariantList frames;
    for (const auto& frame : plan.frames) {
        const QString name = QString::fromUtf8(QUrl::toPercentEncoding(frame->fileName));
        // Each frame's element gets a src pointing at its own file, followed by that frame's
        // nested edits.
        attributes.append(QVariantMap { { QStringLiteral("n"), frame->element },
            { QStringLiteral("attribute"), QStringLiteral("src") },
            { QStringLiteral("value"),
                plan.bare ? name
                          : QString::fromUtf8(QUrl::toPercentEncoding(m_folderName)) + QLatin1Char('/') + name } });
        frames.append(
            QVariantMap { { QStringLiteral("n"), frame->element }, { QStringLiteral("edits"), edits(*frame) } });
    }
    QVariantList styles;
    for (const Plan::Style& style : plan.styles)
        styles.append(
            QVariantMap { { QStringLiteral("n"), style.element }, { QStringLiteral("inline"), style.inlineStyle },
                { QStringLiteral("css"), rewrittenCss(style.css, plan.base, plan.bare) } });
    return { { QStringLiteral("absoluteLinks"), m_job.isAddress }, { QStringLiteral("attributes"), attributes },
        { QStringLiteral("styles"), styles }, { QStringLiteral("frames"), frames } };
}

void MorselSaver::finish()
{
    // Set first, so pumps triggered during finish do not start a second finish.
    m_finishing = true;
    // The copied style sheets refer to their neighbours in the folder.
    for (const Sheet& sheet : std::as_const(m_sheets)) {
        QSaveFile file(targetPath(sheet.resource));
        // Sheets sit in the folder beside their neighbours, so they use bare names and their own
        // URL as base.
        const QByteArray css = rewrittenCss(sheet.css, m_resources[sheet.resource].url, true).toUtf8();
        // A sheet whose rewrite fails is only reported; the save continues.
        if (!file.open(QIODevice::WriteOnly) || file.write(css) != css.size() || !file.commit())
            Q_EMIT skipped(m_resources[sheet.resource].url.toDisplayString(), tr("its references cannot be written"));
    }
    const QString call
        = QStringLiteral("window.vistrel.serialize(%1)")
              .arg(QString::fromUtf8(
                  QJsonDocument(QJsonObject::fromVariantMap(edits(*m_plan))).toJson(QJsonDocument::Compact)));
    m_page->runJavaScript(
        call, MarkupProfile::editorWorld, [self = QPointer<MorselSaver>(this)](const QVariant& result) {
            if (self)
                self->onSerialized(result);
        });
}

void MorselSaver::onSerialized(const QVariant& result)
{
    const QVariantMap documents = result.toMap();
    const QString html = documents.value(QStringLiteral("html")).toString();
    QString reason;
    // An empty html string ends the save as a failure before any file is written.
    if (html.isEmpty()) {
        end(false, tr("The document cannot be read."));
        return;
    }
    // Frame files are written before the main file, so the main file is replaced only after its
    // frames are in place.
    if (!writeFrames(*m_plan, documents.value(QStringLiteral("frames")).toList(), &reason)
        || !writeDocument(m_job.filePath, html, &reason)) {
        end(false, reason);
        return;
    }
    QDir folder(m_folder);
    // The folder is removed whenever it is empty, whether or not it was made here.
    if (folder.isEmpty())
        folder.rmdir(m_folder);
    Q_EMIT progress(100, 4);
    end(true, {});
}

bool MorselSaver::writeFrames(const Plan& plan, const QVariantList& frames, QString* reason)
{
    for (const auto& frame : plan.frames) {
        // Frames are matched to serialized documents by element number. A frame missing from the
        // answer gets no file.
        const auto written = std::find_if(frames.cbegin(), frames.cend(),
            [&frame](const QVariant& v) { return v.toMap().value(QStringLiteral("n")).toInt() == frame->element; });
        if (written == frames.cend())
            continue;
        const QVariantMap document = written->toMap();
        if (!writeFrames(*frame, document.value(QStringLiteral("frames")).toList(), reason)
            || !writeDocument(
                QDir(m_folder).filePath(frame->fileName), document.value(QStringLiteral("html")).toString(), reason))
            return false;
    }
    return true;
}

bool MorselSaver::writeDocument(const QString& path, const QString& html, QString* reason) const
{
    const QFileInfo target(path);
    // The temporary file sits in the target's folder so the final rename stays within one folder.
    QTemporaryFile temporary(target.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    // The file must outlive this object because it is renamed into place.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        *reason = tr("%1 cannot be written: %2").arg(path, temporary.errorString());
        return false;
    }
    const QString written = temporary.fileName();
    temporary.close();
    // Permissions are owner read/write and read for group and others. The rename happens only
    // after the write and permissions succeed.
    const bool ok = HtmlPieceWriter(false, {}, m_job.sourceUrl).write(written, html)
        && QFile::setPermissions(written, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
        && std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        // On any failure the temporary file is removed, and the target is left as it was.
        QFile::remove(written);
        *reason = tr("%1 cannot be written.").arg(path);
    }
    return ok;
}

void MorselSaver::end(bool ok, const QString& reason)
{
    // Failure removes the whole folder only if this saver made it.
    if (!ok && m_createdFolder)
        QDir(m_folder).removeRecursively();
    Q_EMIT finished(ok, reason);
}
