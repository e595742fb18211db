// Reading and writing a folder list of 5,000 folders, against a bare DOM parse of the same text
// in the same run.
#include "core/folderlist.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// 5,000 folders in the list; every figure is the median of 15 rounds.
constexpr int folderCount = 5000;
constexpr int rounds = 15;

// Fields vary by index so the text is not uniform: every third folder belongs to someone else and
// has an owner address, every second has a web address, member counts run 0 to 6, and each name
// carries an ampersand that XML text has to escape.
FolderList sampleFolders()
{
    FolderList folders;
    for (int i = 0; i < folderCount; ++i) {
        FolderRecord folder;
        folder.name = QStringLiteral("Folder %1 & friends").arg(i);
        folder.description = QStringLiteral("Pictures of the summer, part %1").arg(i);
        // The index is zero-padded to four digits, so folder 42 gives 0042 in the second group.
        folder.uuid = QStringLiteral("6f1c2d3e-%1-4b5a-9c8d-0123456789ab").arg(i, 4, 10, QLatin1Char('0'));
        folder.mine = i % 3 != 0;
        folder.ownerEmail = folder.mine ? QString() : QStringLiteral("owner%1@example.org").arg(i);
        folder.memberCount = i % 7;
        folder.webAddress = i % 2 ? QStringLiteral("web%1").arg(i) : QString();
        folder.info.tags = QStringLiteral("sea sun tag%1").arg(i % 50);
        folders.items.append(folder);
    }
    return folders;
}

// The timer restarts each round, so only the work is timed; of the 15 sorted times, index 7 is the
// median.
template <typename Work> double medianMs(Work work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const FolderList folders = sampleFolders();
    QString text;
    const double writeMs = medianMs([&] { text = folders.rootText(); });
    FolderList readBack;
    // All 15 reads go into the same list; the count check below looks at it after the last one.
    const double readMs = medianMs([&] { readBack.fromText(text); });
    // The bare parse only builds a DOM of the same text, the floor that reading and writing are
    // measured against.
    const double domMs = medianMs([&] {
        QDomDocument document;
        document.setContent(text);
    });
    if (readBack.items.size() != folderCount) {
        QTextStream(stdout) << "bench_xmlrecords: the list did not read back\n";
        return 1;
    }
    // Milliseconds times 1000 over the folder count give microseconds per folder; both ratios
    // divide by the bare parse time.
    QTextStream(stdout) << QStringLiteral("folder list of %1: write %2 us/folder, read %3 us/folder; bare DOM parse "
                                          "%4 us/folder; read/parse ratio %5, write/parse ratio %6\n")
                               .arg(folderCount)
                               .arg(writeMs * 1000 / folderCount, 0, 'f', 2)
                               .arg(readMs * 1000 / folderCount, 0, 'f', 2)
                               .arg(domMs * 1000 / folderCount, 0, 'f', 2)
                               .arg(readMs / domMs, 0, 'f', 2)
                               .arg(writeMs / domMs, 0, 'f', 2);
    return 0;
}
