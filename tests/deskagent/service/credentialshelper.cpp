// Runs the stored credentials in a process of its own, on whatever session bus it is given.
// Passwords travel on standard input only.
//
//   credentialshelper [--timeout-ms N] save EMAIL 0|1   password on stdin; prints "stored=0|1"
//   credentialshelper [--timeout-ms N] load             expected password on stdin; prints
//       "loaded=0|1 user=EMAIL auto=0|1 armed=0|1 password=same|none|other"
//   credentialshelper hold-secret-service               owns the keyring's bus name, prints "held"

#include "keyring/secretservicekeyring.h"
#include "service/credentials.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTextStream>

#include <chrono>
#include <cstdio>

namespace {

QString passwordFromStdin()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

int holdSecretService()
{
    if (!QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.secrets")))
        return 2;
    std::puts("held");
    std::fflush(stdout);
    // The caller stops this process, so the name stays owned and nothing ever answers.
    return QCoreApplication::exec();
}

int save(Credentials& credentials, const QStringList& args)
{
    if (args.size() != 2)
        return 2;
    credentials.setEmail(args.at(0));
    credentials.setAutoLogin(args.at(1) == QLatin1String("1"));
    credentials.setPassword(passwordFromStdin());
    QTextStream(stdout) << "stored=" << int(credentials.save()) << Qt::endl;
    return 0;
}

int load(Credentials& credentials)
{
    const QString expected = passwordFromStdin();
    const bool loaded = credentials.load();
    const QString password = credentials.password();
    const char* match = password.isEmpty() ? "none" : password == expected ? "same" : "other";
    QTextStream(stdout) << "loaded=" << int(loaded) << " user=" << credentials.email()
                        << " auto=" << int(credentials.autoLogin()) << " armed=" << int(credentials.autoLoginArmed())
                        << " password=" << match << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto keyring = std::make_shared<SecretServiceKeyring>();
    if (args.size() >= 2 && args.at(0) == QLatin1String("--timeout-ms")) {
        keyring->setTimeout(std::chrono::milliseconds(args.at(1).toInt()));
        args = args.mid(2);
    }
    if (args.isEmpty())
        return 2;
    const QString command = args.takeFirst();
    if (command == QLatin1String("hold-secret-service"))
        return holdSecretService();
    Credentials credentials(keyring);
    if (command == QLatin1String("save"))
        return save(credentials, args);
    if (command == QLatin1String("load"))
        return load(credentials);
    return 2;
}
