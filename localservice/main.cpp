// localservice: the embedded Vistrel service for the demo and the end-to-end tests.
#include "admincommand.h"
#include "http/localserver.h"
#include "store/servicecore.h"

#include <QMap>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// Printed to standard output for --help and after the error message on standard error when the
// arguments are bad.
const char* const usage = R"(usage:
  vistrel-localservice --data DIR [--port PORT] [--listen ADDR] [--test-faults] [--token-lifetime SECONDS]
                [--body-limit BYTES]
      Serve on ADDR (default 127.0.0.1) and PORT (0 or missing: a free port). Prints
      "listening on ADDR:PORT" once ready; stops on SIGTERM or SIGINT. Request bodies are
      limited to BYTES (default 64 MiB).
  vistrel-localservice --data DIR --add-user EMAIL PASSWORD
      Add an account. PASSWORD "-" reads the password from the first line of standard input.
  vistrel-localservice --data DIR --set-notice EMAIL TEXT URL
      The notice shown at the next sign-in (and its address); moves the account's messages time.
  vistrel-localservice --data DIR --set-version EMAIL VERSION MESSAGE URL
      Offer a client version with a message and a download address.
  vistrel-localservice --data DIR --set-tags EMAIL TAGS
      The account's popular tags text.
  vistrel-localservice --data DIR --set-kin EMAIL NEWLIST POPLIST
      The profile lists; each list is "name=address;name=address" (empty text: no entries).
  vistrel-localservice --help

DIR is created when missing; the database and all stored files live under it.

With --test-faults (loopback clients only; otherwise these addresses do not exist):
  POST /_test/upload-faults?mode=noresult|status500|delay|close|lost|crash&count=N[&ms=M][&after=K]
      After K untouched answers, the next N answers of /upload/: lack "QZ-Result" and store
      nothing (noresult); store the chunk and answer 500 with "QZ-Result" (status500); store it
      after M ms (delay); close the connection without any answer and store nothing (close);
      store the chunk, then close the connection without any answer (lost); write the chunk,
      then kill the service with SIGKILL before the chunk is recorded (crash).
  POST /_test/operation-fault?op=NAME&text=TEXT[&count=N]
      The operation NAME answers a fault with the faultstring TEXT, N times (missing: until
      reset; 0: remove it).
  GET  /_test/last-request     the raw body of the last web-service request
  POST /_test/reset            clears all test faults and the last request
)";

struct Arguments {
    QString dataDir;
    QString listen = QStringLiteral("127.0.0.1");
    int port = 0;
    bool testFaults = false;
    qint64 tokenLifetimeSeconds = 24 * 60 * 60;
    qint64 bodyLimit = 64 * 1024 * 1024;
    QString command; // empty: serve
    QStringList values;
    bool help = false;
};

// Options that take values, and how many.
const QMap<QString, int>& valueCounts()
{
    // parseArguments takes exactly this many following arguments as values, even when they begin
    // with "--".
    static const QMap<QString, int> counts {
        { QStringLiteral("--data"), 1 },
        { QStringLiteral("--port"), 1 },
        { QStringLiteral("--listen"), 1 },
        { QStringLiteral("--token-lifetime"), 1 },
        { QStringLiteral("--body-limit"), 1 },
        { QStringLiteral("--add-user"), 2 },
        { QStringLiteral("--set-notice"), 3 },
        { QStringLiteral("--set-version"), 4 },
        { QStringLiteral("--set-tags"), 2 },
        { QStringLiteral("--set-kin"), 3 },
    };
    return counts;
}

// Setting options overwrite earlier ones, so the last one wins. Any other option is the command. A
// second command is refused, and a bad value is reported with its first value.
bool applyOption(Arguments& args, const QString& option, const QStringList& values, QString* error)
{
    bool ok = true;
    if (option == u"--data") {
        args.dataDir = values[0];
    } else if (option == u"--port") {
        // 0 is allowed and asks bind for a free port.
        args.port = values[0].toInt(&ok);
        ok = ok && args.port >= 0 && args.port <= 65535;
    } else if (option == u"--listen") {
        args.listen = values[0];
    } else if (option == u"--token-lifetime") {
        args.tokenLifetimeSeconds = values[0].toLongLong(&ok);
        // A token lifetime of 0 is accepted, while the body limit must be at least one byte.
        ok = ok && args.tokenLifetimeSeconds >= 0;
    } else if (option == u"--body-limit") {
        args.bodyLimit = values[0].toLongLong(&ok);
        ok = ok && args.bodyLimit > 0;
    } else if (args.command.isEmpty()) {
        args.command = option;
        args.values = values;
    } else {
        *error = QStringLiteral("only one command at a time");
        return false;
    }
    if (!ok)
        *error = QStringLiteral("bad value for %1: %2").arg(option, values[0]);
    return ok;
}

bool parseArguments(int argc, char** argv, Arguments& args, QString* error)
{
    for (int i = 1; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        if (option == u"--help") {
            args.help = true;
        } else if (option == u"--test-faults") {
            args.testFaults = true;
        } else if (valueCounts().contains(option)) {
            const int count = valueCounts().value(option);
            // Example: argc 4 with --add-user at i = 2 needs argv[3] and argv[4]; 2 + 2 >= 4, so
            // it is refused.
            if (i + count >= argc) {
                *error = QStringLiteral("%1 needs %2 value(s)").arg(option).arg(count);
                return false;
            }
            QStringList values;
            for (int k = 1; k <= count; ++k)
                values.append(QString::fromLocal8Bit(argv[i + k]));
            i += count;
            if (!applyOption(args, option, values, error))
                return false;
        } else {
            *error = QStringLiteral("unknown argument %1").arg(option);
            return false;
        }
    }
    // Every argument is parsed first, so an unknown argument is still an error next to --help.
    if (!args.help && args.dataDir.isEmpty()) {
        *error = QStringLiteral("--data DIR is required");
        return false;
    }
    return true;
}

QByteArray passwordArgument(const QString& value)
{
    // "-" reads the first line of standard input and drops a trailing CR from CRLF input. Empty
    // input gives an empty password.
    if (value != u"-")
        return value.toUtf8();
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QByteArray::fromStdString(line);
}

int runCommand(ServiceCore& core, const Arguments& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    AdminCommand admin(core, out, err);
    // The values hold exactly the count from valueCounts, so indexing up to that count stays in
    // range.
    const QStringList& v = args.values;
    if (args.command == u"--add-user")
        return admin.addUser(v[0].trimmed(), passwordArgument(v[1]));
    if (args.command == u"--set-notice")
        return admin.setNotice(v[0], v[1], v[2]);
    if (args.command == u"--set-version")
        return admin.setVersion(v[0], v[1], v[2], v[3]);
    if (args.command == u"--set-tags")
        return admin.setTags(v[0], v[1]);
    // After the four other commands, only --set-kin can remain.
    return admin.setKin(v[0], v[1], v[2]);
}

// Serves until SIGTERM or SIGINT; the signals are taken synchronously by this thread only.
int serve(ServiceCore& core, const Arguments& args)
{
    LocalServer server(core, args.testFaults);
    // The port comes from bind, so the printed line shows the real port when 0 was asked for.
    const int port = server.bind(args.listen, args.port);
    if (port < 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", args.listen.toLocal8Bit().constData(), args.port);
        return 1;
    }
    std::printf("listening on %s:%d\n", args.listen.toLocal8Bit().constData(), port);
    // Flushed at once, so a process reading the output through a pipe sees the line without
    // waiting for more.
    std::fflush(stdout);
    std::atomic<bool> finished = false;
    bool served = false;
    std::thread worker([&] {
        // serve returns on stop() or when serving fails. In either case SIGUSR1 then wakes
        // sigwait, because the signal is blocked in every thread.
        served = server.serve();
        finished = true;
        kill(getpid(), SIGUSR1);
    });
    sigset_t waitFor;
    sigemptyset(&waitFor);
    sigaddset(&waitFor, SIGTERM);
    sigaddset(&waitFor, SIGINT);
    sigaddset(&waitFor, SIGUSR1);
    int signal = 0;
    // Waits for the first of SIGTERM, SIGINT or SIGUSR1, all of which main blocked beforehand.
    sigwait(&waitFor, &signal);
    // stop() only works once the server runs; repeat it until the worker has left.
    while (!finished) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    // Exit code 1 only when the worker ended by itself and serving failed; a stop by signal gives
    // 0.
    return signal == SIGUSR1 && !served ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Block the stop signals before any thread starts, so every thread inherits the mask and
    // serve() alone receives them; broken connections must not kill the process.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGUSR1);
    // Must come before any thread starts, since threads inherit the mask at creation.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Arguments args;
    QString error;
    if (!parseArguments(argc, argv, args, &error)) {
        std::fprintf(stderr, "localservice: %s\n\n%s", error.toLocal8Bit().constData(), usage);
        // Argument errors exit with 2, while failures to open the data or bind exit with 1.
        return 2;
    }
    if (args.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    ServiceOptions options;
    options.dataDir = args.dataDir;
    // Seconds become milliseconds: the default 86400 gives 86400000.
    options.tokenLifetimeMs = args.tokenLifetimeSeconds * 1000;
    options.bodyLimit = args.bodyLimit;
    ServiceCore core(options);
    if (!core.open(&error)) {
        std::fprintf(stderr, "localservice: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Without a command the service serves; otherwise it runs the one administrative command and
    // returns its result as the exit code.
    return args.command.isEmpty() ? serve(core, args) : runCommand(core, args);
}
