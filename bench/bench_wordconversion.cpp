// One 20-page Word document converted to HTML by the item details control's converter (LibreOffice
// with a profile of its own from the control's pool), against "soffice --headless --convert-to html"
// run by hand with the user's profile, in the same run. Both are warmed up once first; the medians
// of the warm runs are compared, and the converter's cold first run is shown beside them.
#include "wordconverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Twenty pages of twelve paragraphs each, so the document has 20 headings and 240 paragraphs of
// body text.
constexpr int pages = 20;
constexpr int paragraphsPerPage = 12;
// Each median takes this many timed runs after a warm-up; with three, the sorted times give the
// middle one, the second fastest.
constexpr int warmRounds = 3;

// A flat OpenDocument text of `pages` pages, each starting on a new page with a heading.
QByteArray twentyPages()
{
    QByteArray body;
    const QByteArray sentence = "The quick brown fox jumps over the lazy dog while the river runs past the old mill. ";
    for (int page = 1; page <= pages; ++page) {
        // Headings and paragraphs sit straight inside office:text; the NewPage automatic style
        // sets fo:break-before to page, so each chapter heading starts a new page.
        body += "<text:h text:style-name=\"NewPage\" text:outline-level=\"1\">Chapter " + QByteArray::number(page)
            + "</text:h>";
        for (int paragraph = 0; paragraph < paragraphsPerPage; ++paragraph)
            body += "<text:p>" + sentence.repeated(4) + "</text:p>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:automatic-styles><style:style style:name=\"NewPage\" style:family=\"paragraph\">"
           "<style:paragraph-properties fo:break-before=\"page\"/></style:style></office:automatic-styles>"
           "<office:body><office:text>"
        + body + "</office:text></office:body></office:document>\n";
}

// Runs soffice with the given arguments and waits up to 300 s; a failed start, a timeout or a
// non-zero exit code all give false.
bool soffice(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("soffice"), arguments);
    return process.waitForFinished(300000) && process.exitCode() == 0;
}

// Wall-clock milliseconds of one call, from the timer's nanoseconds; a call that returns false
// gives -1, so a failed run can never pass for a fast one.
double timedMs(const std::function<bool()>& work)
{
    QElapsedTimer timer;
    timer.start();
    return work() ? timer.nsecsElapsed() / 1e6 : -1;
}

// The first failed round ends the loop with -1, so a median is only ever taken over warmRounds
// successful runs; for three runs, index size/2 is 1.
double medianMs(const std::function<bool()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < warmRounds; ++i) {
        const double ms = timedMs(work);
        if (ms < 0)
            return -1;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Without soffice on the path the bench reports a skip and exits with 0, so a machine without
    // it does not count as a failure.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        out << "bench_wordconversion: LibreOffice (soffice) is not installed; skipped\n";
        return 0;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("report.fodt"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(twentyPages()) < 0)
        return 1;
    file.close();
    // The Word input is made with a throwaway profile inside the temporary folder, given as a file
    // URL as -env:UserInstallation takes it, so making it touches neither profile being compared.
    const QString makingProfile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("making"))).toString();
    if (!soffice({ QStringLiteral("-env:UserInstallation=") + makingProfile, QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("doc"), QStringLiteral("--outdir"), dir.path(), source })) {
        out << "bench_wordconversion: cannot make the Word document\n";
        return 1;
    }
    // soffice keeps the input's base name and changes the extension, so converting report.fodt to
    // doc into dir gives report.doc there.
    const QString document = dir.filePath(QStringLiteral("report.doc"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    QDir().mkpath(cache);

    // Each call of the lambda writes a new file, out0.htm, out1.htm and so on, counted across the
    // cold run and the warm ones.
    int round = 0;
    const auto ours = [&] {
        const QString output = QDir(cache).filePath(QStringLiteral("out%1.htm").arg(round++));
        return WordConverter::convert(document, output, cache, {}).converted;
    };
    // The very first conversion is timed alone as the cold figure; medianMs then times warmRounds
    // more on the now warm profile.
    const double coldMs = timedMs(ours);
    const double oursMs = medianMs(ours);

    const QString byHandOut = dir.filePath(QStringLiteral("byhand"));
    const auto byHand = [&] {
        return soffice({ QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
            QStringLiteral("--outdir"), byHandOut, document });
    };
    // Its time is thrown away: only the warm rounds after it are compared with ours.
    timedMs(byHand); // the user's profile, warmed up like ours
    const double byHandMs = medianMs(byHand);
    // A -1 from any failed conversion stops the bench with exit code 1 before any figure is
    // printed.
    if (coldMs < 0 || oursMs < 0 || byHandMs < 0) {
        out << "bench_wordconversion: a conversion failed\n";
        return 1;
    }
    out << QStringLiteral("20-page .doc to HTML: ours %1 ms (first run with a new profile %2 ms)\n")
               .arg(oursMs, 0, 'f', 0)
               .arg(coldMs, 0, 'f', 0);
    // The ratio is printed beside its 1.1 goal, but the exit code stays 0 whatever it comes to.
    out << QStringLiteral("soffice --headless --convert-to html by hand: %1 ms; ours/by hand ratio %2 (goal <= 1.1)\n")
               .arg(byHandMs, 0, 'f', 0)
               .arg(oursMs / byHandMs, 0, 'f', 2);
    return 0;
}
