#pragma once

#include <QString>
#include <QStringList>

// Enters the control libraries installed beside the agent (lib/vistrel in the install folder) in
// the classes file, or removes them, by calling each library's own registration entry point, the
// way an installer does. A library that is not installed is passed over. Called from the agent's
// registration command, and at its start for the controls no classes file names; main thread.
class ControlRegistration {
public:
    explicit ControlRegistration(const QString& libraryFolder = defaultLibraryFolder());

    static QString defaultLibraryFolder();
    // File names of the control libraries the agent registers.
    static QStringList controlLibraries();

    bool registerControls();
    bool unregisterControls();
    // Enters in the user's own classes file the installed control libraries whose controls no
    // classes file names, or names with a library that is not there, so that the agent finds the
    // controls it hosts even where nobody registered them. True when nothing was missing or every
    // missing control is entered now; `entered` (when given) gets the libraries entered.
    bool enterMissingForUser(QStringList* entered = nullptr);
    // What went wrong in the last call, for the user.
    QString error() const { return m_error; }

private:
    bool callEach(const char* entryPoint);
    // Whether the control `progId` resolves to a library that is there.
    static bool isEntered(const QString& progId);

    QString m_libraryFolder;
    QString m_error;
};
