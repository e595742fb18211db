// Uploads through the agent's upload path against the local service, each compared in the same run
// with a plain baseline:
// - one large file (random bytes, then compressible text): time / (zlib over the same chunks + one
//   curl --data-binary POST of the whole file);
// - a page with 300 small pictures (one item, batched): time / curl posting the same bytes in 100 KB
//   requests;
// - the peak memory the large upload adds to this process (it must not grow with the file size).
// VISTREL_BENCH_UPLOAD_MB sets the large file's size (default 200).
#include "core/folderrecord.h"
#include "localserviceprocess.h"
#include "service/sessionstate.h"
#include "service/uploadcompression.h"
#include "service/uploadenvironment.h"
#include "service/uploadjob.h"
#include "service/uploadobserver.h"
#include "service/uploadworker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

// Drops every notification and answers false to askRetry, so nothing is printed or waited on by
// this observer during the timed uploads.
class QuietObserver : public UploadObserver {
public:
    void statusChanged(const QString&) override { }
    void itemChanged(int, ItemState, const QString&, const QString&) override { }
    void progressChanged(qint64, qint64) override { }
    bool askRetry() override { return false; }
    void finished(bool, bool, const QString&) override { }
};

// One shared stdout stream, built on first use, serves main and every bench function.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Writes `size` bytes in 1 MiB blocks, with the last write cut to what is left; for example, size
// 4000 gives a single 4000-byte write. Returns false on an open or write failure.
bool writeFile(const QString& path, qint64 size, bool compressible)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The sentence is 57 bytes, and 57 × 20000 = 1,140,000 bytes, more than one block, so
    // left(block.size()) always yields a full 1 MiB.
    const QByteArray text = QByteArray("Vistrel keeps files, photos and voice in online folders. ").repeated(20000);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The fixed seed makes every call produce the same random bytes, so runs are comparable.
    QRandomGenerator generator(42);
    for (qint64 written = 0; written < size; written += block.size()) {
        // The text is copied into the block, or block.size() / 4 = 262,144 random quint32 values
        // fill the whole 1 MiB.
        if (compressible)
            block = text.left(block.size());
        else
            generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

// Reads the process's peak resident set size in kB from /proc/self/status: a line "VmHWM:   12345
// kB" gives 12345. Returns 0 if the line is missing.
qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Writing 5 to clear_refs resets the kernel's peak RSS to the current RSS, so the next VmHWM shows
// only what came after.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Times compressing the file in 90,000-byte chunks, with the reads counted. The 200 MiB default
// makes 2,331 chunks, the last of 15,200 bytes.
double compressChunksMs(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QElapsedTimer timer;
    timer.start();
    for (QByteArray chunk = file.read(90000); !chunk.isEmpty(); chunk = file.read(90000))
        UploadCompression::compress(chunk);
    return timer.nsecsElapsed() / 1e6;
}

class Bench {
public:
    bool setUp()
    {
        // Adds the bench user, then signs in with it below.
        if (!m_service.isRunning() || !m_service.addUser(QStringLiteral("bench@vistrel.local"), QStringLiteral("b")))
            return false;
        // The token lambda reads m_session each time it is called, not when it is built. The
        // session set below by applyRefresh therefore reaches later requests made through
        // m_environment.
        m_environment = { { m_service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} },
            { m_service.baseAddress() + QStringLiteral("upload/"), {}, {} }, [this] { return m_session.token(); }, {} };
        // No session exists yet, so this client's token callback gives an empty string.
        ServiceClient signIn(m_environment.connection, [] { return QString(); });
        if (!signIn.login(QStringLiteral("bench@vistrel.local"), QStringLiteral("b"), {}, {}))
            return false;
        m_session.applyRefresh(signIn);
        FolderRecord folder;
        folder.name = QStringLiteral("Bench");
        if (!client().createNewFolder(folder))
            return false;
        m_folder = folder.uuid;
        // Last, the temporary work folder must have been created.
        return m_work.isValid();
    }

    // One job with one item through the whole upload path.
    double uploadMs(const QString& path, const QString& name)
    {
        UploadJob job(m_folder, m_session);
        job.addItem(path, QString(), QStringLiteral("<document n=\"%1\" nm=\"0\" mi=\"0\"/>").arg(name), false);
        QElapsedTimer timer;
        // The timer starts before prepare(), so preparing the job counts as upload time.
        timer.start();
        job.prepare();
        QuietObserver observer;
        const bool ok = UploadWorker::runJob(job, observer, m_environment);
        // Returns -1 when runJob reports failure.
        return ok ? timer.nsecsElapsed() / 1e6 : -1;
    }

    // curl posting `parts` (files) one request each, in one curl process.
    double curlMs(const QStringList& parts)
    {
        QString uploadId;
        qint64 total = 0; // the service refuses chunks past the size announced here
        for (const QString& part : parts)
            total += QFileInfo(part).size();
        // Opens an upload sized to the sum of the parts and gets the id that every part is posted
        // to.
        client().uploadStart(QStringLiteral("baseline"), QStringLiteral("baseline.bin"), m_folder, total, uploadId);
        const QString headers = m_work.filePath(QStringLiteral("headers.txt"));
        QFile headerFile(headers);
        headerFile.open(QIODevice::WriteOnly);
        // The header file carries the session token and destination. The empty Expect line keeps
        // curl from waiting for 100 Continue.
        headerFile.write("QZ-Token: " + m_session.token().toUtf8() + "\nQZ-Destination: baseline.bin\nExpect:\n");
        headerFile.close();
        QStringList arguments;
        for (const QString& part : parts) {
            // --next starts a new request with its options reset, so each part repeats every
            // option and the same upload URL.
            if (!arguments.isEmpty())
                arguments << QStringLiteral("--next");
            arguments << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null")
                      << QStringLiteral("--noproxy") << QStringLiteral("*") << QStringLiteral("-H") << u'@' + headers
                      << QStringLiteral("--data-binary") << u'@' + part
                      << m_service.baseAddress() + QStringLiteral("upload/") + uploadId;
        }
        QElapsedTimer timer;
        timer.start();
        // QProcess::execute returns curl's exit code, or a negative value when curl cannot start
        // or crashes; only 0 counts as success.
        const int status = QProcess::execute(QStringLiteral("curl"), arguments);
        const double ms = timer.nsecsElapsed() / 1e6;
        // The baseline upload is cancelled once timed, whatever the result.
        client().uploadCancel(uploadId);
        return status == 0 ? ms : -1;
    }

    QString path(const QString& name) const { return m_work.filePath(name); }

private:
    ServiceClient client() const
    {
        return ServiceClient(m_environment.connection, [this] { return m_session.token(); });
    }

    // Passes --body-limit 1000000000 to the local service. This is above the default large file of
    // 200 << 20 = 209,715,200 bytes, which curlMs posts as one body.
    LocalServiceProcess m_service { { QStringLiteral("--body-limit"), QStringLiteral("1000000000") } };
    SessionState m_session;
    UploadEnvironment m_environment;
    QString m_folder;
    QTemporaryDir m_work;
};

void largeFile(Bench& bench, const QString& kind, qint64 size, bool compressible)
{
    const QString path = bench.path(kind + QStringLiteral(".bin"));
    writeFile(path, size, compressible);
    // Reset first, so the baseline is the current RSS, not the peak left by writeFile or the
    // previous upload.
    resetPeakRss();
    const qint64 peakBefore = peakRssKb();
    const double ours = bench.uploadMs(path, kind + QStringLiteral(".bin"));
    // The growth is in kB and is shown in MB below, after dividing by 1024.
    const qint64 peakGrowth = peakRssKb() - peakBefore;
    const double compress = compressChunksMs(path);
    const double curl = bench.curlMs({ path });
    // Compressing and posting overlap, so the longer of the two is what the upload cannot beat.
    out() << QStringLiteral("%1 MB of %2: upload %3 ms; zlib %4 ms + curl POST %5 ms; ratio %6; to the longer "
                            "of the two %7; peak memory added during the upload %8 MB\n")
                 .arg(size >> 20)
                 .arg(kind)
                 .arg(ours, 0, 'f', 0)
                 .arg(compress, 0, 'f', 0)
                 .arg(curl, 0, 'f', 0)
                 .arg(ours / (compress + curl), 0, 'f', 2)
                 .arg(ours / std::max(compress, curl), 0, 'f', 2)
                 .arg(peakGrowth / 1024.0, 0, 'f', 1);
    // The large file is removed before the next kind is written.
    QFile::remove(path);
}

void pageWithPictures(Bench& bench)
{
    const QString page = bench.path(QStringLiteral("album.htm"));
    // A 4000-byte text page, written in one block.
    writeFile(page, 4000, true);
    QDir().mkpath(bench.path(QStringLiteral("album_files")));
    QByteArray all;
    for (int i = 0; i < 300; ++i) {
        const QString picture = bench.path(QStringLiteral("album_files/p%1.jpg").arg(i));
        // Sizes cycle through 3000, 3500, …, 6000 bytes. The 300 pictures total 900,000 + 42 ×
        // 10,500 + 7,500 = 1,348,500 bytes.
        writeFile(picture, 3000 + (i % 7) * 500, false);
        QFile file(picture);
        file.open(QIODevice::ReadOnly);
        all += file.readAll();
    }
    QStringList parts;
    // Cuts the joined picture bytes into 100,000-byte part files: 1,348,500 bytes give 13 full
    // parts and one of 48,500.
    for (qsizetype offset = 0; offset < all.size(); offset += 100000) {
        const QString part = bench.path(QStringLiteral("part%1").arg(parts.size()));
        QFile file(part);
        file.open(QIODevice::WriteOnly);
        file.write(all.mid(offset, 100000));
        parts << part;
    }
    // Our upload is given album.htm as its one item, while the curl baseline posts only the
    // pictures' bytes.
    const double ours = bench.uploadMs(page, QStringLiteral("album.htm"));
    const double curl = bench.curlMs(parts);
    // The size shown is 1,348,500 / 1024 = 1316 KB.
    out() << QStringLiteral("page with 300 pictures (%1 KB): upload %2 ms; curl in 100 KB requests %3 ms; ratio %4\n")
                 .arg(all.size() / 1024)
                 .arg(ours, 0, 'f', 0)
                 .arg(curl, 0, 'f', 0)
                 .arg(ours / curl, 0, 'f', 2);
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.setUp()) {
        out() << "bench_upload: the local service did not start\n";
        return 1;
    }
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number. Those
    // cases, and any negative value, fall back to 200.
    const qint64 megabytes = qEnvironmentVariableIntValue("VISTREL_BENCH_UPLOAD_MB") > 0
        ? qEnvironmentVariableIntValue("VISTREL_BENCH_UPLOAD_MB")
        : 200;
    // megabytes is a qint64, so the shift gives bytes without int overflow: 200 << 20 =
    // 209,715,200.
    largeFile(bench, QStringLiteral("random bytes"), megabytes << 20, false);
    largeFile(bench, QStringLiteral("text"), megabytes << 20, true);
    pageWithPictures(bench);
    return 0;
}
