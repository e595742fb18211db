#pragma once

#include <QString>
#include <QStringList>

// Enters the control libraries installed beside the agent (the lib/ folder of the install folder) in
// the classes file, or removes them, by calling each library's own registration entry point, the
// way an installer does. A library that is not installed is passed over. Called from the agent's
// registration command, on its main thread.
class ControlRegistration {
public:
    explicit ControlRegistration(const QString& libraryFolder = defaultLibraryFolder());

    static QString defaultLibraryFolder();
    // File names of the control libraries the agent registers.
    static QStringList controlLibraries();

    bool registerControls();
    bool unregisterControls();
    // What went wrong in the last call, for the user.
    QString error() const { return m_error; }

private:
    bool callEach(const char* entryPoint);

    QString m_libraryFolder;
    QString m_error;
};
