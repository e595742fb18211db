#include "recordingnames.h"

#include "core/agentsettings.h"
#include "voicestrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

const QString recordingMarker = QStringLiteral(".vistrel_recording");
const QString waveSuffix = QStringLiteral(".wav");
const QString mp3Suffix = QStringLiteral(".mp3");

// A kept, empty file named "QZ" + six characters + ".tmp" in `folder`; empty when none can be made.
// A relative folder is never used: it would depend on wherever the program was started.
QString uniqueFile(const QString& folder)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("QZXXXXXX.tmp")));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

} // namespace

QString RecordingNames::workFolder()
{
    return AgentSettings::toolWorkFolder(AgentSettings::instance().installFolder());
}

QString RecordingNames::newWavePath(const QString& folder)
{
    QString path = uniqueFile(folder);
    if (path.isEmpty())
        path = uniqueFile(QDir::tempPath());
    if (path.isEmpty())
        return {};
    const QString renamed = path + recordingMarker + waveSuffix;
    return QFile::rename(path, renamed) ? renamed : path;
}

QString RecordingNames::mp3Path(const QString& wavePath) { return wavePath + mp3Suffix; }

QString RecordingNames::documentName(const QDateTime& when, const QLocale& locale)
{
    return VoiceStrings::text(VoiceStrings::RecordingNamePrefix) + locale.toString(when.date(), QLocale::LongFormat)
        + u' ' + locale.toString(when.time(), QStringLiteral("hh:mm:ss ap")).section(u' ', 0, 0);
}
