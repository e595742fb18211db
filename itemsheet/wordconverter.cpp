#include "wordconverter.h"

#include "conversionslot.h"
#include "converterprofile.h"
#include "itemkind.h"
#include "itemsheetstrings.h"
#include "pictures/uniquecachefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The document is handed to LibreOffice under this name and its own extension, so the names it gives
// the page and its pictures hold no characters of the user's file name.
const QString inputBaseName = QStringLiteral("document");
const QString pageName = QStringLiteral("document.html");
constexpr int pollMilliseconds = 100;

WordConverter::Result failure(int id, const QString& argument = QString())
{
    const QString text = ItemSheetStrings::text(id);
    return { false, argument.isNull() ? text : text.arg(argument), {} };
}

// LibreOffice starts helper processes; all of them go when the conversion is stopped.
void killGroup(QProcess& process)
{
    if (process.processId() > 0)
        ::kill(-pid_t(process.processId()), SIGKILL);
    process.waitForFinished(-1);
}

// Closes every descriptor from `from` up, but `keep`. Safe between fork and exec.
void closeDescriptorsBut(int keep)
{
    constexpr unsigned firstToClose = 3;
    if (::syscall(SYS_close_range, firstToClose, unsigned(keep) - 1, 0) == 0
        && ::syscall(SYS_close_range, unsigned(keep) + 1, ~0U, 0) == 0)
        return;
    constexpr int fallbackLimit = 65536;
    for (int descriptor = int(firstToClose); descriptor < fallbackLimit; ++descriptor) {
        if (descriptor != keep)
            ::close(descriptor);
    }
}

// The conversion's process group ends with this process: a watcher in the group waits on a pipe
// whose other end only this process holds, and kills the group once it reads the end of the pipe,
// which comes when this process closes it or ends in any way (kill -9 included). LibreOffice's own
// processes stay in the group, so none of them outlives its host.
class GroupLifeline {
public:
    GroupLifeline()
    {
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            m_pipe[0] = m_pipe[1] = -1;
    }
    ~GroupLifeline() { cut(); }
    GroupLifeline(const GroupLifeline&) = delete;
    GroupLifeline& operator=(const GroupLifeline&) = delete;

    // In the child, before it runs the program: a new process group, and its watcher.
    void enterGroup() const
    {
        ::setpgid(0, 0);
        if (m_pipe[0] < 0 || ::fork() != 0)
            return;
        closeDescriptorsBut(m_pipe[0]);
        char byte = 0;
        while (::read(m_pipe[0], &byte, 1) < 0 && errno == EINTR) { }
        ::kill(0, SIGKILL);
        ::_exit(0);
    }
    // Takes the group down (a finished one holds only the watcher).
    void cut()
    {
        for (int& end : m_pipe) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
    }

private:
    int m_pipe[2];
};

}

QString WordConverter::picturesFolder(const QString& outputPath)
{
    return ItemKind::withoutExtension(outputPath) + QStringLiteral("_files");
}

WordConverter::Result WordConverter::convert(const QString& documentPath, const QString& outputPath,
    const QString& workFolder, const StopRequested& stopRequested, int timeout)
{
    return convertWith(
        documentPath, [outputPath] { return outputPath; }, workFolder, stopRequested, timeout);
}

WordConverter::Result WordConverter::convertIntoCache(
    const QString& documentPath, const QString& cacheFolder, const StopRequested& stopRequested, int timeout)
{
    return convertWith(
        documentPath, [cacheFolder] { return UniqueCacheFile::create(cacheFolder, QStringLiteral(".htm")); },
        cacheFolder, stopRequested, timeout);
}

WordConverter::Result WordConverter::convertWith(const QString& documentPath,
    const std::function<QString()>& makeOutput, const QString& workFolder, const StopRequested& stopRequested,
    int timeout)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return failure(ItemSheetStrings::ConverterMissing);
    if (!QFileInfo(documentPath).isFile())
        return failure(ItemSheetStrings::ConverterNoOutput);

    const ConversionSlot::Turn turn(stopRequested);
    if (!turn.isTaken())
        return failure(ItemSheetStrings::ConverterStopped);
    const ConverterProfile profile(workFolder, stopRequested);
    if (profile.path().isEmpty())
        return stopRequested && stopRequested() ? failure(ItemSheetStrings::ConverterStopped)
                                                : failure(ItemSheetStrings::ConverterCannotWrite, workFolder);
    const QString outputPath = makeOutput();
    if (!profile.notePendingOutput(outputPath))
        return failure(ItemSheetStrings::ConverterCannotWrite, workFolder);

    Result result = run(soffice, documentPath, outputPath, profile.path(), profile.workPath(), stopRequested, timeout);
    if (result.converted) {
        result.outputPath = outputPath;
    } else {
        QFile::remove(outputPath);
        QDir(picturesFolder(outputPath)).removeRecursively();
    }
    return result;
}

WordConverter::Result WordConverter::run(const QString& soffice, const QString& documentPath, const QString& outputPath,
    const QString& profilePath, const QString& workPath, const StopRequested& stopRequested, int timeout)
{
    const QFileInfo document(documentPath);
    const QDir work(workPath);
    const QString input
        = work.filePath(QStringLiteral("in/")) + inputBaseName + ItemKind::extension(documentPath).toLower();
    if (!QDir().mkpath(work.filePath(QStringLiteral("in"))) || !QFile::link(document.absoluteFilePath(), input))
        return failure(ItemSheetStrings::ConverterCannotWrite, workPath);
    const QString outFolder = work.filePath(QStringLiteral("out"));

    GroupLifeline lifeline;
    QProcess process;
    process.setProgram(soffice);
    process.setArguments({ ConverterProfile::userInstallationArgument(profilePath), QStringLiteral("--headless"),
        QStringLiteral("--invisible"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
        QStringLiteral("html"), QStringLiteral("--outdir"), outFolder, input });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setChildProcessModifier([&lifeline] { lifeline.enterGroup(); });
    process.start();
    if (!process.waitForStarted(-1))
        return failure(ItemSheetStrings::ConverterMissing);

    const QDeadlineTimer deadline(timeout);
    while (!process.waitForFinished(pollMilliseconds)) {
        if (stopRequested && stopRequested()) {
            killGroup(process);
            return failure(ItemSheetStrings::ConverterStopped);
        }
        if (deadline.hasExpired()) {
            killGroup(process);
            return failure(ItemSheetStrings::ConverterTimedOut, QString::number(timeout / 1000));
        }
    }
    lifeline.cut();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return failure(ItemSheetStrings::ConverterFailed, QString::number(process.exitCode()));
    return movePage(QDir(outFolder).filePath(pageName), outputPath);
}

// Moves the pictures into their folder beside the output, then writes the page, its references to
// them rewritten, over the output in one step.
WordConverter::Result WordConverter::movePage(const QString& pagePath, const QString& outputPath)
{
    QFile page(pagePath);
    if (!page.open(QIODevice::ReadOnly))
        return failure(ItemSheetStrings::ConverterNoOutput);
    QByteArray html = page.readAll();
    page.close();
    if (html.isEmpty())
        return failure(ItemSheetStrings::ConverterNoOutput);

    const QDir outFolder = QFileInfo(pagePath).absoluteDir();
    const QStringList pictures = outFolder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    const QString folder = picturesFolder(outputPath);
    const QByteArray folderName = QFile::encodeName(QFileInfo(folder).fileName());
    for (const QString& picture : pictures) {
        if (picture == pageName)
            continue;
        if (!QDir().mkpath(folder) || !QFile::rename(outFolder.filePath(picture), QDir(folder).filePath(picture)))
            return failure(ItemSheetStrings::ConverterCannotWrite, folder);
        const QByteArray name = QFile::encodeName(picture);
        html.replace('"' + name + '"', '"' + folderName + '/' + name + '"');
    }

    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(html) != html.size() || !output.commit())
        return failure(ItemSheetStrings::ConverterCannotWrite, outputPath);
    return { true, {}, {} };
}
