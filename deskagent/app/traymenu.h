#pragma once

#include <QMenu>

// The tray icon's menu, built afresh for the state it is shown in. Every entry carries its command
// identifier as its data; choosing one reports that identifier.
class TrayMenu : public QMenu {
    Q_OBJECT

public:
    enum Command {
        ExitAlias = 32768,
        Exit = 32769,
        SignIn = 32770,
        SignOut = 32771,
        SignInAs = 32772,
        MyVistrel = 32773,
        Open = 32774,
        UploadFiles = 32775,
        UploadPhotos = 32777,
        ScreenCapture = 32778,
        GrabTheWeb = 32782,
        DownloadNewVersion = 32783,
        RunAtStart = 32785,
        RecordVoice = 32788,
        ShootAVideo = 32789,
    };

    struct State {
        bool signedIn = false;
        bool newVersion = false;
        bool runAtStart = false;
    };

    explicit TrayMenu(QWidget* parent = nullptr);

    void rebuild(const State& state);
    // The entry of a command, or null when the menu does not hold it.
    QAction* action(int command) const;

Q_SIGNALS:
    void command(int id);

private:
    QAction* addCommand(int id, const QString& text);
};
