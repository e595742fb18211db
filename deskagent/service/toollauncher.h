#pragma once

// Starts the capture and recording tools that sit beside the agent in the install folder's bin/,
// without waiting for them or looking at how they end. Any thread; owns nothing. A tool that is
// missing or cannot be started is reported with a text saying which and why.
#include <QString>
#include <QStringList>

class ToolLauncher {
public:
    enum class Tool { ScreenCapture, VoiceRecorder, VideoRecorder };

    // The tools' programs are found in `binFolder`; by default the install folder's bin/.
    explicit ToolLauncher(QString binFolder = {});

    QString programPath(Tool tool) const;
    bool isInstalled(Tool tool) const;
    // True when the tool's process started; else error() says why.
    bool start(Tool tool, const QStringList& arguments = {});
    QString error() const { return m_error; }

private:
    QString m_binFolder;
    QString m_error;
};
