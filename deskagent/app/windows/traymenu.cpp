/*
 * Builds the tray icon's menu and reports the command of a chosen entry. rebuild() throws away
 * every entry and adds them again for the given state, so each opening shows current sign-in,
 * update and start-up choices. Every entry's data holds its command identifier. Both the triggered
 * handler and action() find entries by that identifier.
 */
#include "windows/traymenu.h"

TrayMenu::TrayMenu(QWidget* parent)
    : QMenu(parent)
{
    // Reported once the menu has closed, as a command of its own: a command may open a modal
    // window or change what the menu would show.
    connect(this, &QMenu::triggered, this, [this](QAction* chosen) {
        // An entry whose data is missing or 0 reports nothing. Emitting through the queue lets the
        // menu finish closing before the command runs.
        if (const int id = chosen->data().toInt())
            QMetaObject::invokeMethod(
                this, [this, id] { Q_EMIT command(id); }, Qt::QueuedConnection);
    });
}

void TrayMenu::rebuild(const State& state)
{
    // QMenu::clear() deletes the actions the menu owns, so pointers from an earlier action() call
    // are invalid after a rebuild.
    clear();
    QAction* myVistrel = addCommand(MyVistrel, QStringLiteral("My Vistrel"));
    QAction* download
        = state.newVersion ? addCommand(DownloadNewVersion, QStringLiteral("Download New Version")) : nullptr;
    addCommand(Open, QStringLiteral("Open"));
    addSeparator();
    addCommand(UploadFiles, QStringLiteral("Upload Files"))->setEnabled(state.signedIn);
    addCommand(UploadPhotos, QStringLiteral("Upload Photos"))->setEnabled(state.signedIn);
    addCommand(ScreenCapture, QStringLiteral("Screen Capture"))->setEnabled(state.signedIn);
    addCommand(GrabTheWeb, QStringLiteral("Grab the Web"));
    addCommand(RecordVoice, QStringLiteral("Record Voice"));
    addCommand(ShootAVideo, QStringLiteral("Shoot a Video"));
    addSeparator();
    if (state.signedIn) {
        addCommand(SignOut, QStringLiteral("Sign out"));
    } else {
        addCommand(SignIn, QStringLiteral("Sign in"));
        addCommand(SignInAs, QStringLiteral("Sign in as..."));
    }
    addSeparator();
    QAction* runAtStart = addCommand(RunAtStart, QStringLiteral("Run when the desktop starts"));
    runAtStart->setCheckable(true);
    runAtStart->setChecked(state.runAtStart);
    addSeparator();
    addCommand(Exit, QStringLiteral("E&xit"));
    // Clicking the icon's default runs the download entry when a new version is offered, otherwise
    // the first entry.
    setDefaultAction(download ? download : myVistrel);
}

// Linear search over the current entries; the first whose identifier matches wins.
QAction* TrayMenu::action(int command) const
{
    const QList<QAction*> entries = actions();
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [command](QAction* a) { return a->data().toInt() == command; });
    return found == entries.cend() ? nullptr : *found;
}

QAction* TrayMenu::addCommand(int id, const QString& text)
{
    QAction* entry = addAction(text);
    entry->setData(id);
    return entry;
}
