#include "agentsettings.h"
#include "automationresult.h"
#include "componentregistry.h"
#include "controlfactory.h"
#include "controlnotice.h"
#include "icontrolplugin.h"
#include "iqzhtmleditoreventssource.h"
#include "ishareui.h"
#include "itestcontrol.h"
#include "settingshive.h"
#include "settingssandbox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <dlfcn.h>

using Entry = ComponentRegistry::Entry;

namespace {

const QString progIdA = QStringLiteral("vistreltest.ControlA.1");
const QString progIdB = QStringLiteral("vistreltest.ControlB.1");

QString libraryA() { return QFileInfo(QStringLiteral(TEST_CONTROL_A)).canonicalFilePath(); }
QString libraryB() { return QFileInfo(QStringLiteral(TEST_CONTROL_B)).canonicalFilePath(); }

// Whether anything in the process holds the library through Qt's loader.
bool isHeld(const QString& library) { return QPluginLoader(library).isLoaded(); }

// Calls one of a control library's registration entry points the way an installer would.
int callEntryPoint(const QString& library, const char* name)
{
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return AutomationResult::E_FAIL;
    const auto entry = reinterpret_cast<int (*)()>(dlsym(handle, name));
    const int result = entry ? entry() : AutomationResult::E_NOINTERFACE;
    dlclose(handle);
    return result;
}

// Writes each event it hears into a log shared by all sinks of a test.
class RecordingSink : public _IQZHTMLEditorEvents {
public:
    RecordingSink(const QString& name, QStringList& log)
        : m_name(name)
        , m_log(log)
    {
    }

    std::function<void()> duringEvent;

    qint32 OnStartLoad() override { return record(QStringLiteral("OnStartLoad")); }
    qint32 OnEndLoad(qint32 scriptCount) override { return record(QStringLiteral("OnEndLoad %1").arg(scriptCount)); }
    qint32 OnLoadProgress(qint32 progress) override
    {
        return record(QStringLiteral("OnLoadProgress %1").arg(progress));
    }
    qint32 OnSaveProgress(qint32 progress, const QString& status) override
    {
        return record(QStringLiteral("OnSaveProgress %1 %2").arg(progress).arg(status));
    }

private:
    qint32 record(const QString& event)
    {
        m_log.append(m_name + QLatin1Char(' ') + event);
        if (duringEvent)
            duringEvent();
        // What a sink answers must not stop the others.
        return AutomationResult::E_FAIL;
    }

    QString m_name;
    QStringList& m_log;
};

// Keeps the notices it receives, with the thread it received them on.
class NoticeReceiver : public QObject {
public:
    struct Received {
        ControlNotice::Id id;
        qintptr wParam;
        qintptr lParam;
        QThread* thread;
        bool operator==(const Received&) const = default;
    };

    QList<Received> received;

protected:
    bool event(QEvent* event) override
    {
        if (const ControlNotice* notice = ControlNotice::from(event)) {
            received.append({ notice->id(), notice->wParam(), notice->lParam(), QThread::currentThread() });
            return true;
        }
        return QObject::event(event);
    }
};

} // namespace

class TestControlSeam : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;

private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        QVERIFY(m_sandbox->isValid());
        QCOMPARE(callEntryPoint(libraryA(), "registerComponents"), AutomationResult::S_OK);
        QCOMPARE(callEntryPoint(libraryB(), "registerComponents"), AutomationResult::S_OK);
    }

    void createsByEitherIdentifier_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("made");

        QTest::newRow("with version") << progIdA << progIdA;
        QTest::newRow("without version") << QStringLiteral("vistreltest.ControlA") << progIdA;
        QTest::newRow("other letter case") << QStringLiteral("VISTRELTEST.controla.1") << progIdA;
        QTest::newRow("second library") << QStringLiteral("vistreltest.ControlB") << progIdB;
    }

    void createsByEitherIdentifier()
    {
        QFETCH(QString, progId);
        QFETCH(QString, made);

        QWidget host;
        const auto created = ControlFactory::create<ITestControl>(progId, &host);
        QVERIFY2(created.control, qPrintable(created.error));
        QCOMPARE(created.error, QString());
        QCOMPARE(created.widget->parentWidget(), &host);
        QCOMPARE(qobject_cast<ITestControl*>(created.widget), created.control);
        QCOMPARE(created.control->progId(), made);
    }

    void eventsReachTheAdvisedSinksInOrder()
    {
        QWidget host;
        const auto created = ControlFactory::create<ITestControl>(progIdA, &host);
        QVERIFY2(created.control, qPrintable(created.error));
        auto* source = qobject_cast<IQZHTMLEditorEventsSource*>(created.widget);
        QVERIFY(source);

        QStringList log;
        RecordingSink first(QStringLiteral("first"), log);
        RecordingSink second(QStringLiteral("second"), log);
        RecordingSink third(QStringLiteral("third"), log);
        const quint32 firstCookie = source->advise(&first);
        const quint32 secondCookie = source->advise(&second);
        QVERIFY(firstCookie != 0 && secondCookie != 0 && firstCookie != secondCookie);
        QCOMPARE(source->advise(nullptr), 0u);

        created.control->fireSaveProgress(1, QStringLiteral("Saving Images..."));
        QCOMPARE(log,
            (QStringList { QStringLiteral("first OnSaveProgress 1 Saving Images..."),
                QStringLiteral("second OnSaveProgress 1 Saving Images...") }));

        log.clear();
        QVERIFY(source->unadvise(firstCookie));
        QVERIFY(!source->unadvise(firstCookie));
        QVERIFY(!source->unadvise(0));
        created.control->fireSaveProgress(100, QStringLiteral("Done"));
        QCOMPARE(log, QStringList { QStringLiteral("second OnSaveProgress 100 Done") });

        // A sink unadvised by another during an event hears nothing more of it.
        log.clear();
        const quint32 thirdCookie = source->advise(&third);
        second.duringEvent = [&] { source->unadvise(thirdCookie); };
        created.control->fireSaveProgress(-2, QString());
        QCOMPARE(log, QStringList { QStringLiteral("second OnSaveProgress -2 ") });

        log.clear();
        QVERIFY(source->unadvise(secondCookie));
        created.control->fireSaveProgress(100, QStringLiteral("Done"));
        QCOMPARE(log, QStringList());
    }

    void libraryIsHeldUntilItsLastControlIsGone()
    {
        QTRY_VERIFY(!isHeld(libraryA()));
        QWidget host;
        auto firstMade = ControlFactory::create<ITestControl>(progIdA, &host);
        auto secondMade = ControlFactory::create<ITestControl>(QStringLiteral("vistreltest.ControlA"), &host);
        QVERIFY2(firstMade.control && secondMade.control, qPrintable(firstMade.error + secondMade.error));
        QVERIFY(isHeld(libraryA()));

        delete firstMade.widget;
        QTest::qWait(50);
        QVERIFY(isHeld(libraryA()));
        QStringList log;
        RecordingSink sink(QStringLiteral("sink"), log);
        auto* source = qobject_cast<IQZHTMLEditorEventsSource*>(secondMade.widget);
        const quint32 cookie = source->advise(&sink);
        secondMade.control->fireSaveProgress(50, QStringLiteral("alive"));
        QCOMPARE(log, QStringList { QStringLiteral("sink OnSaveProgress 50 alive") });
        QVERIFY(source->unadvise(cookie));

        delete secondMade.widget;
        QTRY_VERIFY(!isHeld(libraryA()));

        // Held again for the next control.
        const auto again = ControlFactory::create<ITestControl>(progIdA, &host);
        QVERIFY2(again.control, qPrintable(again.error));
        QCOMPARE(again.control->progId(), progIdA);
    }

    void failuresAreExplainedWithoutAControl_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("registeredLibrary"); // empty: nothing is registered
        QTest::addColumn<QStringList>("errorParts");

        const QString missing = QStringLiteral("/nonexistent/libvistrel_missing.so");
        QTest::newRow("unknown identifier")
            << QStringLiteral("vistreltest.Unknown.1") << QString()
            << QStringList { QStringLiteral("\"vistreltest.Unknown.1\""), QStringLiteral("no control is registered") };
        QTest::newRow("not an identifier") << QStringLiteral("../lib/evil") << QString()
                                           << QStringList { QStringLiteral("is not a programmatic identifier") };
        QTest::newRow("empty identifier")
            << QString() << QString() << QStringList { QStringLiteral("is not a programmatic identifier") };
        QTest::newRow("missing library") << QStringLiteral("vistreltest.Missing.1") << missing
                                         << QStringList { missing, QStringLiteral("does not exist") };
        QTest::newRow("relative library path")
            << QStringLiteral("vistreltest.Relative.1") << QFileInfo(libraryA()).fileName()
            << QStringList { QStringLiteral("is not an absolute path") };
        QTest::newRow("library that is no plugin")
            << QStringLiteral("vistreltest.Plain.1") << QStringLiteral(NOT_A_PLUGIN)
            << QStringList { QStringLiteral(NOT_A_PLUGIN), QStringLiteral("is not a control library") };
        QTest::newRow("plugin without the control interface")
            << QStringLiteral("vistreltest.Stranger.1") << QStringLiteral(NOT_A_CONTROL_PLUGIN)
            << QStringList { QStringLiteral("does not offer the interface"), QStringLiteral(IControlPlugin_iid) };
        QTest::newRow("library that makes other controls")
            << QStringLiteral("vistreltest.Other.1") << libraryA()
            << QStringList { libraryA(), QStringLiteral("does not make that control") };
    }

    void failuresAreExplainedWithoutAControl()
    {
        QFETCH(QString, progId);
        QFETCH(QString, registeredLibrary);
        QFETCH(QStringList, errorParts);

        if (!registeredLibrary.isEmpty())
            QVERIFY(SettingsHive(SettingsHive::Hive::Classes)
                        .setText(progId + QStringLiteral("\\Library"), QString(), registeredLibrary));
        QWidget host;
        const auto created = ControlFactory::create(progId, &host);
        QVERIFY(!created.widget);
        for (const QString& part : errorParts)
            QVERIFY2(created.error.contains(part), qPrintable(created.error));
        QVERIFY(host.children().isEmpty());
        if (!registeredLibrary.isEmpty())
            QVERIFY(!isHeld(registeredLibrary));
    }

    void controlWithoutTheAskedInterfaceIsNotHandedOut()
    {
        QWidget host;
        const auto created = ControlFactory::create<IShareUI>(progIdA, &host);
        QVERIFY(!created.widget && !created.control);
        QVERIFY2(created.error.contains(progIdA) && created.error.contains(QStringLiteral(IShareUI_iid)),
            qPrintable(created.error));
        QVERIFY(host.children().isEmpty());
        QTRY_VERIFY(!isHeld(libraryA()));
    }

    void registrationEntersAndRemovesTheLibrarysIdentifiers()
    {
        const QList<Entry> both { { QStringLiteral("vistreltest.ControlA"), libraryA() }, { progIdA, libraryA() },
            { QStringLiteral("vistreltest.ControlB"), libraryB() }, { progIdB, libraryB() } };
        QCOMPARE(ComponentRegistry::registeredControls(), both);

        // vistrel-config reads the same entries.
        QVERIFY(!qEnvironmentVariableIsEmpty("VISTREL_BIN_DIR"));
        QProcess config;
        config.start(qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/vistrel-config"),
            { QStringLiteral("controls") });
        QVERIFY(config.waitForFinished(30000));
        QString expected;
        for (const Entry& entry : both)
            expected += entry.progId + QLatin1Char('\t') + entry.library + QLatin1Char('\n');
        QCOMPARE(QString::fromUtf8(config.readAllStandardOutput()), expected);

        // Entries another library made are not removed for it.
        QVERIFY(ComponentRegistry::unregisterComponents(libraryB(), { progIdA }));
        QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(libraryA()));

        QCOMPARE(callEntryPoint(libraryA(), "unregisterComponents"), AutomationResult::S_OK);
        QCOMPARE(ComponentRegistry::registeredControls(), both.mid(2));
        QCOMPARE(ComponentRegistry::libraryFor(QStringLiteral("vistreltest.ControlA")), std::nullopt);
        const auto created = ControlFactory::create(progIdA);
        QVERIFY(!created.widget);
        QVERIFY2(created.error.contains(QStringLiteral("no control is registered")), qPrintable(created.error));

        // A bad identifier or library path writes nothing.
        QVERIFY(!ComponentRegistry::registerComponents(
            libraryA(), { QStringLiteral("good.One.1"), QStringLiteral("bad\\One") }));
        QVERIFY(!ComponentRegistry::registerComponents(QStringLiteral("lib/a.so"), { QStringLiteral("good.One.1") }));
        QCOMPARE(ComponentRegistry::libraryFor(QStringLiteral("good.One.1")), std::nullopt);
        QCOMPARE(ComponentRegistry::registeredControls(), both.mid(2));
    }

    void lookupsSeeEveryChangeOfTheClassesFile_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("file replaced") << false;
        QTest::newRow("rewritten in place, same size and modification time") << true;
    }

    // Lookups of a file left alone for a while are remembered; a change made right after must still be seen.
    void lookupsSeeEveryChangeOfTheClassesFile()
    {
        QFETCH(bool, inPlace);
        const QString path = SettingsHive::filePath(SettingsHive::Hive::Classes);
        const QString other = QString(libraryA()).replace(QStringLiteral("A"), QStringLiteral("Z"));
        QCOMPARE(other.size(), libraryA().size());
        for (int pass = 0; pass < 2; ++pass) {
            QTest::qWait(300);
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(libraryA()));
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(libraryA()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray before = file.readAll();
            const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
            file.close();
            if (inPlace) {
                QVERIFY(file.open(QIODevice::ReadWrite));
                QByteArray after = before;
                after.replace(QFile::encodeName(libraryA()), QFile::encodeName(other));
                QVERIFY(file.write(after) == before.size());
                QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
                file.close();
            } else {
                QVERIFY(SettingsHive(SettingsHive::Hive::Classes)
                            .setText(progIdA + QStringLiteral("\\Library"), QString(), other));
            }
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(other));
            QTest::qWait(300);
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(other));
            QVERIFY(SettingsHive(SettingsHive::Hive::Classes)
                        .setText(progIdA + QStringLiteral("\\Library"), QString(), libraryA()));
        }
    }

    void noticesArriveQueuedOnTheReceiversThread()
    {
        NoticeReceiver receiver;
        std::unique_ptr<QThread> worker(QThread::create([&receiver] {
            ControlNotice::post(&receiver, ControlNotice::ImageDoneNotice, 0);
            ControlNotice::post(&receiver, ControlNotice::ConversionDoneNotice, 0, 1);
            ControlNotice::post(nullptr, ControlNotice::PrepareNotice, 1);
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        ControlNotice::post(&receiver, ControlNotice::PrepareNotice, 1);
        QVERIFY(receiver.received.isEmpty());

        using Received = NoticeReceiver::Received;
        QThread* gui = QThread::currentThread();
        QTRY_COMPARE(receiver.received,
            (QList<Received> { { ControlNotice::ImageDoneNotice, 0, 0, gui },
                { ControlNotice::ConversionDoneNotice, 0, 1, gui }, { ControlNotice::PrepareNotice, 1, 0, gui } }));
        QCOMPARE(int(ControlNotice::PrepareNotice), 0x8014);
        QCOMPARE(int(ControlNotice::ConversionDoneNotice), 0x8016);
        const QEvent other(QEvent::Type(0x8013));
        QCOMPARE(ControlNotice::from(&other), nullptr);
    }

    void controlsOfTwoLibrariesShareOneAgentSettings()
    {
        QWidget host;
        const auto a = ControlFactory::create<ITestControl>(progIdA, &host);
        const auto b = ControlFactory::create<ITestControl>(progIdB, &host);
        QVERIFY2(a.control && b.control, qPrintable(a.error + b.error));
        QCOMPARE(a.control->agentSettingsAddress(), b.control->agentSettingsAddress());
        QCOMPARE(a.control->agentSettingsAddress(), static_cast<const void*>(&AgentSettings::instance()));
    }
};

QTEST_MAIN(TestControlSeam)
#include "tst_controlseam.moc"
