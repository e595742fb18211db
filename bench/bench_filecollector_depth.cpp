// The file walk over deep trees: one folder inside another, 1,000 and then 2,000 levels deep, with
// a file at the bottom, through FileCollector to a target that only counts. A walk that takes time in
// proportion to the entries doubles its time with the depth (ratio near 2); one that works over every
// path from the top again grows with the square or the cube of it.
#include "core/filecollector.h"
#include "core/grabtarget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CountingTarget : public GrabTarget {
public:
    bool grabStart(qint32& grabId) override
    {
        grabId = 1;
        return true;
    }
    bool grabUrl(qint32, const QString&, const QString&) override { return ++files > 0; }
    bool grabEnd(qint32) override { return true; }
    bool grabCancel(qint32) override { return true; }
    void inform(const QString&) override { }
    int files = 0;
};

// A chain of `depth` folders named "d" under `root`, with a file at the bottom.
bool makeChain(const QString& root, int depth)
{
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        if (::mkdirat(fd, "d", 0700) != 0)
            return false;
        const int inner = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = inner;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0600);
    ::close(file);
    ::close(fd);
    return file >= 0;
}

// The best of five walks of the chain, in milliseconds; -1 when the walk went wrong.
double walkMs(const QString& root)
{
    double best = -1;
    for (int run = 0; run < 5; ++run) {
        CountingTarget target;
        FileCollector collector(target);
        QElapsedTimer clock;
        clock.start();
        const FileCollector::Outcome outcome = collector.collect({ root + QStringLiteral("/d") });
        const double ms = clock.nsecsElapsed() / 1e6;
        if (outcome != FileCollector::Outcome::HandedOver || target.files != 1)
            return -1;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int depth = 1000;
    QTemporaryDir shallow;
    QTemporaryDir deep;
    if (!makeChain(shallow.path(), depth) || !makeChain(deep.path(), 2 * depth)) {
        out << "bench_filecollector_depth: cannot make the trees\n";
        return 1;
    }
    const double baseline = walkMs(shallow.path());
    const double doubled = walkMs(deep.path());
    for (const QTemporaryDir* dir : { &shallow, &deep })
        QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), dir->path() });
    if (baseline < 0 || doubled < 0) {
        out << "bench_filecollector_depth: a walk did not find the one file\n";
        return 1;
    }
    out << QStringLiteral("bench_filecollector_depth: %1 levels %2 ms, %3 levels %4 ms, ratio %5 (linear: about 2)\n")
               .arg(depth)
               .arg(baseline, 0, 'f', 2)
               .arg(2 * depth)
               .arg(doubled, 0, 'f', 2)
               .arg(doubled / baseline, 0, 'f', 2);
    return 0;
}
