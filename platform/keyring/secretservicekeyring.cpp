#include "keyring/secretservicekeyring.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "vistrel.keyring")

SecretKeyring::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretKeyring::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretKeyring::Status::NotFound;
    default:
        return SecretKeyring::Status::Unavailable;
    }
}

} // namespace

SecretServiceKeyring::SecretServiceKeyring(const QString& service, std::chrono::milliseconds timeout)
    : m_service(service)
    , m_timeout(timeout)
{
}

SecretKeyring::Status SecretServiceKeyring::read(const QString& name, QByteArray& secret)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    return run(job, &secret);
}

SecretKeyring::Status SecretServiceKeyring::write(const QString& name, const QByteArray& secret)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setBinaryData(secret);
    return run(job, nullptr);
}

SecretKeyring::Status SecretServiceKeyring::remove(const QString& name)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(name);
    return run(job, nullptr);
}

SecretKeyring::Status SecretServiceKeyring::run(QKeychain::Job* job, QByteArray* secret) const
{
    if (!QCoreApplication::instance()) {
        delete job; // not started yet, so nothing refers to it
        return Status::Unavailable;
    }
    const QString name = job->key();
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QEventLoop loop;
    // The job is read inside the signal: its results are gone once it is deleted.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        error = done->error();
        errorText = done->errorString();
        if (secret && error == QKeychain::NoError)
            *secret = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
        loop.quit();
    });
    QTimer::singleShot(m_timeout, &loop, &QEventLoop::quit);
    job->setAutoDelete(false);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        // The keyring still holds a callback into the job, so it must outlive its answer: it deletes
        // itself once that comes. Until then later calls queue behind it and time out as well.
        job->setAutoDelete(true);
        qCWarning(lcKeyring) << "The keyring did not answer in time for" << name;
        return Status::TimedOut;
    }
    delete job;
    const Status status = statusOf(error);
    if (status == Status::Unavailable)
        qCWarning(lcKeyring) << "The keyring refused" << name << "-" << errorText;
    return status;
}
