#include "wordconverter.h"

#include "converterprofile.h"
#include "itemkind.h"
#include "itemsheetstrings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace {

// The document is handed to LibreOffice under this name, so the names it gives the page and its
// pictures hold no characters of the user's file name.
const QString inputName = QStringLiteral("document.doc");
const QString pageName = QStringLiteral("document.html");
constexpr int pollMilliseconds = 100;

WordConverter::Result failure(int id, const QString& argument = QString())
{
    const QString text = ItemSheetStrings::text(id);
    return { false, argument.isNull() ? text : text.arg(argument) };
}

// LibreOffice starts helper processes; all of them go when the conversion is stopped.
void killGroup(QProcess& process)
{
    if (process.processId() > 0)
        ::kill(-pid_t(process.processId()), SIGKILL);
    process.waitForFinished(-1);
}

}

QString WordConverter::picturesFolder(const QString& outputPath)
{
    return ItemKind::withoutExtension(outputPath) + QStringLiteral("_files");
}

WordConverter::Result WordConverter::convert(const QString& documentPath, const QString& outputPath,
    const QString& workFolder, const StopRequested& stopRequested, int timeout)
{
    const Result result = run(documentPath, outputPath, workFolder, stopRequested, timeout);
    if (!result.converted) {
        QFile::remove(outputPath);
        QDir(picturesFolder(outputPath)).removeRecursively();
    }
    return result;
}

WordConverter::Result WordConverter::run(const QString& documentPath, const QString& outputPath,
    const QString& workFolder, const StopRequested& stopRequested, int timeout)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return failure(ItemSheetStrings::ConverterMissing);
    const QFileInfo document(documentPath);
    if (!document.isFile())
        return failure(ItemSheetStrings::ConverterNoOutput);

    QTemporaryDir work(QDir(workFolder).filePath(QStringLiteral("QZ-convert-XXXXXX")));
    const ConverterProfile profile(workFolder);
    if (!work.isValid() || profile.path().isEmpty() || !QDir().mkpath(work.filePath(QStringLiteral("in")))
        || !QFile::link(document.absoluteFilePath(), work.filePath(QStringLiteral("in/")) + inputName))
        return failure(ItemSheetStrings::ConverterCannotWrite, workFolder);
    const QString outFolder = work.filePath(QStringLiteral("out"));

    QProcess process;
    process.setProgram(soffice);
    process.setArguments({ QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
        QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
        QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"), QStringLiteral("html"), QStringLiteral("--outdir"), outFolder,
        work.filePath(QStringLiteral("in/")) + inputName });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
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
    return { true, {} };
}
