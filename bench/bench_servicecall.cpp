// Login round trips through ServiceCall against the local service, compared in the same run with a
// plain libcurl POST of the very same request bytes: the ratio is the cost of our codec and transport.
#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/servicecall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <curl/curl.h>
#include <vector>

namespace {

// Each of the 200 rounds times one ServiceCall login and one plain libcurl POST.
constexpr int rounds = 200;

// Sorts a copy and takes the element at size / 2. For the 200 rounds that is index 100, the upper
// of the two middle values, not their mean.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs a full Login through ServiceCall. When `message` is given, it receives the request bytes
// the call built, which plainPost later resends unchanged.
bool serviceCallLogin(const ConnectionSettings& settings, QByteArray* message)
{
    ServiceCall call;
    if (!call.connect(settings) || !call.begin(QStringLiteral("Login"), false))
        return false;
    call.addText(QStringLiteral("UserID"), QStringLiteral("bench@vistrel.local"));
    call.addText(QStringLiteral("Password"), QStringLiteral("bench"));
    call.addText(QStringLiteral("ClientVersion"), AgentStrings::text(AgentStrings::ClientVersion));
    call.addText(QStringLiteral("FoldersChangeTime"), QString());
    call.addText(QStringLiteral("LastMessagesTime"), QString());
    call.addText(QStringLiteral("ExtraInfo"), QString());
    const bool ok = call.send();
    // Read after send(), so `message` holds the request this call built.
    if (message)
        *message = call.requestMessage();
    return ok;
}

// libcurl write callback. Returning size * count marks every received byte as handled, so the
// reply is dropped without ending the transfer.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

bool plainPost(const QByteArray& url, const QByteArray& message)
{
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, "SOAPAction: \"urn:PavoNS.Login\"");
    // An empty "Expect:" header stops libcurl from sending Expect: 100-continue, so the body goes
    // out without waiting for an interim reply.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // An empty proxy string makes libcurl ignore proxy settings, including those from the
    // environment, so the request goes straight to the local service.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy POSTFIELDS, so `message` must live until curl_easy_perform returns.
    // The explicit size keeps libcurl from using strlen on the bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, message.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(message.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    // CURLE_OK means the transfer completed. An HTTP error status still counts as success here,
    // since CURLOPT_FAILONERROR is not set.
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    LocalServiceProcess service;
    if (!service.isRunning() || !service.addUser(QStringLiteral("bench@vistrel.local"), QStringLiteral("bench"))) {
        out << "bench_servicecall: the local service did not start\n";
        return 1;
    }
    const ConnectionSettings settings { service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} };
    QByteArray message;
    // The untimed first login checks that the user works and captures the request bytes for the
    // libcurl baseline.
    if (!serviceCallLogin(settings, &message)) {
        out << "bench_servicecall: Login failed\n";
        return 1;
    }

    std::vector<double> ours;
    std::vector<double> plain;
    QElapsedTimer timer;
    // The two kinds alternate inside each round, so any drift over the run falls on both medians
    // alike.
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        // Results are not checked in the loop; a failed call still adds its time.
        serviceCallLogin(settings, nullptr);
        ours.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        plainPost(settings.endPointUrl.toUtf8(), message);
        plain.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double oursMedian = median(ours);
    const double plainMedian = median(plain);
    out << QStringLiteral("servicecall login: median %1 ms over %2 calls; plain libcurl POST: median %3 ms; "
                          "ratio %4\n")
               .arg(oursMedian, 0, 'f', 3)
               .arg(rounds)
               .arg(plainMedian, 0, 'f', 3)
               .arg(oursMedian / plainMedian, 0, 'f', 3);
    return 0;
}
