/*
 * Checks SecretServiceKeyring against a live secret service: values of any bytes round-trip, a
 * write replaces, a remove forgets, and two service names keep the same secret name apart. init
 * removes the one secret name before every test and relies on remove reporting Ok when nothing is
 * stored, so each test starts empty.
 */
#include "keyring/secretservicekeyring.h"

#include <QRandomGenerator>
#include <QTest>

using Status = SecretKeyring::Status;

namespace {
const QString name = QStringLiteral("test secret");
}

class TestSecretKeyring : public QObject {
    Q_OBJECT

private:
    SecretServiceKeyring m_keyring { QStringLiteral("Vistrel keyring test") };

private Q_SLOTS:
    void init() { QCOMPARE(m_keyring.remove(name), Status::Ok); }

    void secretsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QByteArray random(32, Qt::Uninitialized);
        // fillRange writes 32 / 4 = 8 words, which covers all 32 bytes.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        QTest::newRow("random key") << random;
        QTest::newRow("zero bytes inside") << QByteArray("\x00\x01\xff\x00z", 5);
        QTest::newRow("text") << QByteArray("plain words");
    }

    void secretsRoundTrip()
    {
        QFETCH(QByteArray, secret);
        QCOMPARE(m_keyring.write(name, secret), Status::Ok);
        QByteArray read;
        QCOMPARE(m_keyring.read(name, read), Status::Ok);
        QCOMPARE(read, secret);
    }

    void writeReplacesAndRemoveForgets()
    {
        QByteArray read = "untouched";
        // A NotFound read must leave the output buffer as it was.
        QCOMPARE(m_keyring.read(name, read), Status::NotFound);
        QCOMPARE(read, QByteArray("untouched"));

        QCOMPARE(m_keyring.write(name, "first"), Status::Ok);
        QCOMPARE(m_keyring.write(name, "second"), Status::Ok);
        QCOMPARE(m_keyring.read(name, read), Status::Ok);
        QCOMPARE(read, QByteArray("second"));

        QCOMPARE(m_keyring.remove(name), Status::Ok);
        QCOMPARE(m_keyring.read(name, read), Status::NotFound);
        // Removing a secret that is already gone still reports Ok.
        QCOMPARE(m_keyring.remove(name), Status::Ok);
    }

    void servicesKeepTheirSecretsApart()
    {
        SecretServiceKeyring other(QStringLiteral("Vistrel keyring test, other"));
        QCOMPARE(m_keyring.write(name, "mine"), Status::Ok);
        QCOMPARE(other.write(name, "theirs"), Status::Ok);
        QByteArray read;
        QCOMPARE(m_keyring.read(name, read), Status::Ok);
        QCOMPARE(read, QByteArray("mine"));
        // Removing the other service's secret must not touch this service's item.
        QCOMPARE(other.remove(name), Status::Ok);
        QCOMPARE(m_keyring.read(name, read), Status::Ok);
    }
};

QTEST_GUILESS_MAIN(TestSecretKeyring)
#include "tst_secretkeyring.moc"
