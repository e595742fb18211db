// A selection grab in Chromium (2,000 elements, 50 of them pictures) from the trigger to the agent's
// answer to GrabHTMLMorsel, against the browser serialising the same selection alone, in one run.
// The agent's own bus objects run here, signed in to a local service; the grab goes through the
// extension and webstrip-host as a user's would. Goal: the host's round trip and the morsel file add
// at most 50 ms at the median to the extension's reading of the page (timed alone in the same run).
// Needs Chromium and tests/webstrip/browser's npm packages.
#include "recordingagent.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int rounds = 15;
constexpr int elements = 2000;
constexpr int pictures = 50;
constexpr double goalMs = 50;
constexpr int browserTimeoutMs = 600000;

std::string selectionPage()
{
    std::string page = "<html><head><title>Bench</title></head><body><div id=\"content\">";
    for (int i = 0; i < elements; ++i) {
        if (i % (elements / pictures) == 0)
            page += "<img src=\"pic/p" + std::to_string(i) + ".png\" width=\"8\" height=\"8\">";
        else
            page += "<span class=\"w\">word " + std::to_string(i) + " <a href=\"l" + std::to_string(i)
                + ".html\">x</a></span>";
    }
    return page + "</div></body></html>";
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    const QString source = QStringLiteral(VISTREL_SOURCE_DIR);
    LocalServiceProcess service;
    if (!service.isRunning() || !service.addUser(u"ann@example.org"_s, u"pass word"_s)) {
        std::fprintf(stderr, "the local service does not run\n");
        return 2;
    }
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    RecordingAgent agent;
    const QString why = agent.start(service, u"ann@example.org"_s, u"pass word"_s);
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }

    httplib::Server pages;
    const std::string page = selectionPage();
    pages.Get("/select.html",
        [&page](const httplib::Request&, httplib::Response& response) { response.set_content(page, "text/html"); });
    const int port = pages.bind_to_any_port("127.0.0.1");
    std::thread serving([&pages] { pages.listen_after_bind(); });

    QTemporaryDir profile;
    QDir(profile.path()).mkpath(u"NativeMessagingHosts"_s);
    QFile manifest(profile.filePath(u"NativeMessagingHosts/norvane.vistrel.webstrip.json"_s));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(QJsonDocument(
        QJsonObject { { u"name"_s, u"norvane.vistrel.webstrip"_s }, { u"description"_s, u"Vistrel web grabbing"_s },
            { u"path"_s, QCoreApplication::applicationDirPath() + u"/../bin/webstrip-host"_s },
            { u"type"_s, u"stdio"_s },
            { u"allowed_origins"_s, QJsonArray { u"chrome-extension://gohalfmanhdbljjfmjjgclcdhomljkdc/"_s } } })
                       .toJson());
    manifest.close();

    const QJsonObject job { { u"chromium"_s, u"/usr/bin/chromium"_s },
        { u"extension"_s, source + u"/webstrip/extension"_s }, { u"profile"_s, profile.path() },
        { u"url"_s, u"http://127.0.0.1:%1/select.html"_s.arg(port) }, { u"rounds"_s, rounds } };
    QProcess node;
    node.setWorkingDirectory(source + u"/tests/webstrip/browser"_s);
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(
        u"node"_s, { u"chromiumbench.mjs"_s, QString::fromUtf8(QJsonDocument(job).toJson(QJsonDocument::Compact)) });
    // The agent's objects answer on this thread while the browser works; the thread sleeps between
    // their calls, so the browser has the processors to itself.
    QEventLoop waiting;
    QObject::connect(&node, &QProcess::finished, &waiting, &QEventLoop::quit);
    QTimer::singleShot(browserTimeoutMs, &waiting, &QEventLoop::quit);
    if (node.state() != QProcess::NotRunning)
        waiting.exec();
    pages.stop();
    serving.join();
    if (node.state() != QProcess::NotRunning || node.exitCode() != 0) {
        node.kill();
        std::fprintf(stderr, "the browser run failed\n");
        return 2;
    }
    const QJsonObject result = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    QList<double> baseline;
    QList<double> read;
    QList<double> grab;
    for (const QJsonValue& value : result.value(u"baseline"_s).toArray())
        baseline << value.toDouble();
    for (const QJsonValue& value : result.value(u"read"_s).toArray())
        read << value.toDouble();
    for (const QJsonValue& value : result.value(u"grab"_s).toArray())
        grab << value.toDouble();
    const double added = median(grab) - median(read);
    std::printf("selection of %d elements, %d pictures, %d rounds\n", elements, pictures, rounds);
    std::printf("browser alone (cloneContents + XMLSerializer): median %.1f ms\n", median(baseline));
    std::printf("the extension reading the page (all frames):   median %.1f ms\n", median(read));
    std::printf("grab to the agent's answer:                    median %.1f ms (%.1fx)\n", median(grab),
        median(baseline) > 0 ? median(grab) / median(baseline) : 0.0);
    std::printf("added by the host round trip and the morsel:   %.1f ms (goal <= %.0f ms): %s\n", added, goalMs,
        added <= goalMs ? "met" : "MISSED");
    return added <= goalMs ? 0 : 1;
}
