#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real local service for a test: started on a free loopback port with a private data folder,
// stopped when this object goes away.
//
//   LocalServiceProcess service({ QStringLiteral("--test-faults") });
//   QVERIFY(service.isRunning());
//   QVERIFY(service.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret")));
//   ... talk to service.baseAddress() ...
class LocalServiceProcess {
public:
    explicit LocalServiceProcess(const QStringList& extraArgs = {});
    ~LocalServiceProcess();
    LocalServiceProcess(const LocalServiceProcess&) = delete;
    LocalServiceProcess& operator=(const LocalServiceProcess&) = delete;

    // The program: $VISTREL_BIN_DIR/vistrel-localservice.
    static QString programPath();

    bool isRunning() const { return m_port > 0; }
    // Why it did not start (empty while running).
    QString startError() const { return m_startError; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT/"
    QString baseAddress() const;
    QString dataDir() const { return m_dataDir.path(); }

    // Kills the program with SIGKILL, as a crash would, and waits for its end.
    void kill();
    // Stops the program with SIGSTOP, as a service that does not answer, and lets it go on with
    // SIGCONT; true when the signal was sent.
    bool pause();
    bool resume();
    // Waits for the program to end by itself (a test fault that kills it); true when it did.
    bool waitForEnd(int milliseconds);
    // Starts the program again on the same data folder, port and options.
    bool restart();

    bool addUser(const QString& email, const QString& password);
    // Every stored file of the folder's visible documents, by destination name, fetched as a visitor
    // with the token would.
    QMap<QString, QByteArray> folderFiles(const QString& folderId, const QString& token) const;
    // The folder's web page (its documents' names and descriptions); empty when it cannot be read.
    QString folderPage(const QString& folderId, const QString& token) const;
    // Runs the program once more on the same data folder (an admin command); true on exit code 0.
    // `input` goes to its standard input; its output is kept in lastAdminOutput().
    bool runAdmin(const QStringList& args, const QByteArray& input = {});
    QByteArray lastAdminOutput() const { return m_adminOutput; }

private:
    void start(const QString& port);
    void stop();

    QTemporaryDir m_dataDir;
    QProcess m_process;
    QStringList m_extraArgs;
    int m_port = 0;
    int m_lastPort = 0;
    QString m_startError;
    QByteArray m_adminOutput;
};
