/*
 * Qt Test suite for how a host finds, loads and talks to control libraries. `init` gives each test
 * a fresh `SettingsSandbox` and runs both test libraries' `registerComponents` entry points, so
 * every test starts with both libraries' identifiers registered. The tests then create controls by
 * programmatic identifier through `ControlFactory`, connect `RecordingReceiver`s to their
 * `OnSaveProgress` signal by signature, and watch through `isHeld` whether each library stays
 * loaded. Other tests check the failure messages, the registry entries and `vistrel-config`
 * output, lookups after edits to the classes file, metadata read without loading, cross-thread
 * `ControlNotice` delivery, and the `AgentSettings` object both libraries share.
 */
#include "controls/controlnotice.h"
#include "controls/iqzhtmleditorevents.h"
#include "controls/ishareui.h"
#include "core/agentsettings.h"
#include "itestcontrol.h"
#include "settings/settingshive.h"
#include "settingssandbox.h"
#include "ui/componentregistry.h"
#include "ui/controlfactory.h"
#include "ui/controlmetadata.h"
#include "ui/icontrolplugin.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPluginLoader>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <dlfcn.h>

using Entry = ComponentRegistry::Entry;

namespace {

// Versioned identifiers the two test libraries register; lookups without the version or in another
// letter case are expected to resolve to these.
const QString progIdA = QStringLiteral("vistreltest.ControlA.1");
const QString progIdB = QStringLiteral("vistreltest.ControlB.1");

// `canonicalFilePath` resolves links and yields an empty string for a file that does not exist;
// registry entries and error texts are compared against these exact paths.
QString libraryA() { return QFileInfo(QStringLiteral(TEST_CONTROL_A)).canonicalFilePath(); }
QString libraryB() { return QFileInfo(QStringLiteral(TEST_CONTROL_B)).canonicalFilePath(); }

// Whether anything in the process holds the library through Qt's loader.
bool isHeld(const QString& library) { return QPluginLoader(library).isLoaded(); }

// Calls one of a control library's registration entry points the way an installer would.
int callEntryPoint(const QString& library, const char* name)
{
    // `RTLD_NOW` resolves every symbol at open, and `RTLD_LOCAL` keeps them out of the global
    // namespace; an open that fails is reported as `RegistrationFailed`, the same as a missing
    // symbol.
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return ComponentRegistry::RegistrationFailed;
    // The entry point is taken to be a function with no arguments returning an int, and its result
    // is compared with the `ComponentRegistry` codes.
    const auto entry = reinterpret_cast<int (*)()>(dlsym(handle, name));
    const int result = entry ? entry() : ComponentRegistry::RegistrationFailed;
    // Closing drops only the reference taken by this `dlopen`.
    dlclose(handle);
    return result;
}

// Keeps the notices it receives, with the thread it received them on.
class NoticeReceiver : public QObject {
public:
    // The defaulted `==` lets `QTRY_COMPARE` on a list check the id, both parameters and the
    // delivering thread of every notice at once.
    struct Received {
        ControlNotice::Id id;
        qintptr wParam;
        qintptr lParam;
        QThread* thread;
        bool operator==(const Received&) const = default;
    };

    QList<Received> received;

protected:
    // `ControlNotice::from` yields null for events that are not notices, so those fall through to
    // `QObject`; the recorded thread is the one running `event`, which for posted events is the
    // receiver's own thread.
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

// Writes each event of a control it is connected to into a log shared by all receivers of a test.
class RecordingReceiver : public QObject {
    Q_OBJECT

public:
    // `m_log` is a reference, so the list must outlive the receiver; in the tests the log is
    // declared before the receivers that write to it.
    RecordingReceiver(const QString& name, QStringList& log)
        : m_name(name)
        , m_log(log)
    {
    }

    // Optional hook run inside the slot after the line is logged, so a test can change connections
    // in the middle of an emission.
    std::function<void()> duringEvent;

    // Connects to the control's events by signature, as a host does.
    QMetaObject::Connection connectTo(QObject* control)
    {
        // The string-based connect looks up the signal by its normalized signature at run time, so
        // it needs no compile-time knowledge of the control's class; it returns an invalid
        // `Connection` when the signal is absent.
        return connect(control, SIGNAL(OnSaveProgress(int, QString)), this, SLOT(onSaveProgress(int, QString)));
    }

public Q_SLOTS:
    void onSaveProgress(int progress, const QString& status)
    {
        // For example "first", 1 and "Saving Images..." give "first OnSaveProgress 1 Saving
        // Images..."; an empty status leaves a trailing space, as in "second OnSaveProgress -2 ".
        m_log.append(m_name + QStringLiteral(" OnSaveProgress %1 %2").arg(progress).arg(status));
        if (duringEvent)
            duringEvent();
    }

private:
    QString m_name;
    QStringList& m_log;
};

// `QTEST_MAIN` runs each private slot below as a test function, with `init` before each one.
class TestControlSeam : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;

private Q_SLOTS:
    void init()
    {
        // The new sandbox is built before the assignment destroys the previous test's sandbox.
        m_sandbox = std::make_unique<SettingsSandbox>();
        QVERIFY(m_sandbox->isValid());
        // Both registrations must succeed; later tests rely on exactly these four entries, two per
        // library.
        QCOMPARE(callEntryPoint(libraryA(), "registerComponents"), ComponentRegistry::RegistrationDone);
        QCOMPARE(callEntryPoint(libraryB(), "registerComponents"), ComponentRegistry::RegistrationDone);
    }

    // Each row gives the identifier asked for and the versioned identifier the created control
    // must report.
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
        // The typed create returns the widget, the same object cast to the interface, and an error
        // text that stays empty on success; the widget is parented to `host`.
        const auto created = ControlFactory::create<ITestControl>(progId, &host);
        QVERIFY2(created.control, qPrintable(created.error));
        QCOMPARE(created.error, QString());
        QCOMPARE(created.widget->parentWidget(), &host);
        QCOMPARE(qobject_cast<ITestControl*>(created.widget), created.control);
        QCOMPARE(created.control->progId(), made);
    }

    void eventsReachTheConnectedReceiversInOrder()
    {
        QWidget host;
        const auto created = ControlFactory::create<ITestControl>(progIdA, &host);
        QVERIFY2(created.control, qPrintable(created.error));
        // The control must also implement the editor events interface, found through
        // `qobject_cast`.
        QVERIFY(qobject_cast<IQZHTMLEditorEvents*>(created.widget));

        QStringList log;
        RecordingReceiver first(QStringLiteral("first"), log);
        RecordingReceiver second(QStringLiteral("second"), log);
        RecordingReceiver third(QStringLiteral("third"), log);
        const QMetaObject::Connection firstConnection = first.connectTo(created.widget);
        const QMetaObject::Connection secondConnection = second.connectTo(created.widget);
        QVERIFY(firstConnection && secondConnection);
        // A connect with a null receiver fails and adds nothing, so only two receivers hear the
        // next emission.
        QVERIFY(!QObject::connect(
            created.widget, SIGNAL(OnSaveProgress(int, QString)), nullptr, SLOT(onSaveProgress(int, QString))));

        // Receivers run in connection order, first then second; third is not connected yet.
        created.control->fireSaveProgress(1, QStringLiteral("Saving Images..."));
        QCOMPARE(log,
            (QStringList { QStringLiteral("first OnSaveProgress 1 Saving Images..."),
                QStringLiteral("second OnSaveProgress 1 Saving Images...") }));

        log.clear();
        // A connection can be broken once; a second disconnect of the same handle, or of a
        // default-constructed one, returns false.
        QVERIFY(QObject::disconnect(firstConnection));
        QVERIFY(!QObject::disconnect(firstConnection));
        QVERIFY(!QObject::disconnect(QMetaObject::Connection()));
        created.control->fireSaveProgress(100, QStringLiteral("Done"));
        QCOMPARE(log, QStringList { QStringLiteral("second OnSaveProgress 100 Done") });

        // A receiver disconnected by another during an event hears nothing more of it.
        log.clear();
        const QMetaObject::Connection thirdConnection = third.connectTo(created.widget);
        // `second` was connected before `third`, so its hook runs first and cuts `third` off
        // during this same emission; the log shows that `third` is never called.
        second.duringEvent = [&] { QObject::disconnect(thirdConnection); };
        created.control->fireSaveProgress(-2, QString());
        QCOMPARE(log, QStringList { QStringLiteral("second OnSaveProgress -2 ") });

        log.clear();
        // With its last receiver gone, an emission logs nothing.
        QVERIFY(QObject::disconnect(secondConnection));
        created.control->fireSaveProgress(100, QStringLiteral("Done"));
        QCOMPARE(log, QStringList());
    }

    void libraryIsHeldUntilItsLastControlIsGone()
    {
        // Polled, because a library may be released some time after its last control is deleted.
        QTRY_VERIFY(!isHeld(libraryA()));
        QWidget host;
        auto firstMade = ControlFactory::create<ITestControl>(progIdA, &host);
        // Both identifiers name library A, so the two controls share one load.
        auto secondMade = ControlFactory::create<ITestControl>(QStringLiteral("vistreltest.ControlA"), &host);
        QVERIFY2(firstMade.control && secondMade.control, qPrintable(firstMade.error + secondMade.error));
        QVERIFY(isHeld(libraryA()));

        delete firstMade.widget;
        // Gives any deferred release time to run; the library must still be held because
        // `secondMade` lives.
        QTest::qWait(50);
        QVERIFY(isHeld(libraryA()));
        QStringList log;
        RecordingReceiver receiver(QStringLiteral("receiver"), log);
        const QMetaObject::Connection connection = receiver.connectTo(secondMade.widget);
        // The remaining control still emits normally after its sibling is deleted.
        secondMade.control->fireSaveProgress(50, QStringLiteral("alive"));
        QCOMPARE(log, QStringList { QStringLiteral("receiver OnSaveProgress 50 alive") });
        QVERIFY(QObject::disconnect(connection));

        delete secondMade.widget;
        QTRY_VERIFY(!isHeld(libraryA()));

        // Held again for the next control.
        const auto again = ControlFactory::create<ITestControl>(progIdA, &host);
        // Once fully released, the library is loaded again for a new control.
        QVERIFY2(again.control, qPrintable(again.error));
        QCOMPARE(again.control->progId(), progIdA);
    }

    // An empty `registeredLibrary` means no library entry is written; every string in `errorParts`
    // must appear in the error text.
    void failuresAreExplainedWithoutAControl_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("registeredLibrary"); // empty: nothing is registered
        QTest::addColumn<QStringList>("errorParts");

        const QString missing = QStringLiteral("/nonexistent/libvistrel_missing.so");
        QTest::newRow("unknown identifier")
            << QStringLiteral("vistreltest.Unknown.1") << QString()
            << QStringList { QStringLiteral("\"vistreltest.Unknown.1\""), QStringLiteral("no control is registered") };
        // An identifier shaped like a path is refused with the same message as an empty one,
        // before any lookup.
        QTest::newRow("not an identifier") << QStringLiteral("../lib/evil") << QString()
                                           << QStringList { QStringLiteral("is not a programmatic identifier") };
        QTest::newRow("empty identifier")
            << QString() << QString() << QStringList { QStringLiteral("is not a programmatic identifier") };
        QTest::newRow("missing library") << QStringLiteral("vistreltest.Missing.1") << missing
                                         << QStringList { missing, QStringLiteral("does not exist") };
        // The bare file name of library A, without its directory.
        QTest::newRow("relative library path")
            << QStringLiteral("vistreltest.Relative.1") << QFileInfo(libraryA()).fileName()
            << QStringList { QStringLiteral("is not an absolute path") };
        QTest::newRow("library that is no plugin")
            << QStringLiteral("vistreltest.Plain.1") << QStringLiteral(NOT_A_PLUGIN)
            << QStringList { QStringLiteral(NOT_A_PLUGIN), QStringLiteral("is not a control library") };
        QTest::newRow("plugin without the control interface")
            << QStringLiteral("vistreltest.Stranger.1") << QStringLiteral(NOT_A_CONTROL_PLUGIN)
            << QStringList { QStringLiteral("does not offer the interface"), QStringLiteral(IControlPlugin_iid) };
        // Library A is registered under an identifier it does not declare, so the factory must
        // refuse it.
        QTest::newRow("library that makes other controls")
            << QStringLiteral("vistreltest.Other.1") << libraryA()
            << QStringList { libraryA(), QStringLiteral("does not make that control") };
    }

    void failuresAreExplainedWithoutAControl()
    {
        QFETCH(QString, progId);
        QFETCH(QString, registeredLibrary);
        QFETCH(QStringList, errorParts);

        // Writes the library path under the key formed by the identifier plus "\Library" in the
        // classes hive, the same key shape the lookup test rewrites.
        if (!registeredLibrary.isEmpty())
            QVERIFY(SettingsHive(SettingsHive::Hive::Classes)
                        .setText(progId + QStringLiteral("\\Library"), QString(), registeredLibrary));
        QWidget host;
        // The untyped create asks for no interface; failure shows as a null widget.
        const auto created = ControlFactory::create(progId, &host);
        QVERIFY(!created.widget);
        for (const QString& part : errorParts)
            QVERIFY2(created.error.contains(part), qPrintable(created.error));
        // A failed create must leave no partly built child under the host.
        QVERIFY(host.children().isEmpty());
        // Checked at once, without polling: a failed create must not leave the library loaded.
        if (!registeredLibrary.isEmpty())
            QVERIFY(!isHeld(registeredLibrary));
    }

    // Library A's control does not implement `IShareUI`, so neither pointer is handed out, the
    // error names both the identifier and the interface id, and the library is released.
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
        // `registeredControls` must return exactly this order: library A before B, and within each
        // library the unversioned identifier before the versioned one.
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
        // The tool prints one tab-separated identifier and library line per entry, in the same
        // order.
        QCOMPARE(QString::fromUtf8(config.readAllStandardOutput()), expected);

        // Entries another library made are not removed for it.
        QVERIFY(ComponentRegistry::unregisterComponents(libraryB(), { progIdA }));
        QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(libraryA()));

        // A's own entry point removes both of its identifiers, so `mid(2)` leaves only B's two
        // entries.
        QCOMPARE(callEntryPoint(libraryA(), "unregisterComponents"), ComponentRegistry::RegistrationDone);
        QCOMPARE(ComponentRegistry::registeredControls(), both.mid(2));
        QCOMPARE(ComponentRegistry::libraryFor(QStringLiteral("vistreltest.ControlA")), std::nullopt);
        const auto created = ControlFactory::create(progIdA);
        QVERIFY(!created.widget);
        QVERIFY2(created.error.contains(QStringLiteral("no control is registered")), qPrintable(created.error));

        // A bad identifier or library path writes nothing.
        QVERIFY(!ComponentRegistry::registerComponents(
            libraryA(), { QStringLiteral("good.One.1"), QStringLiteral("bad\\One") }));
        // A relative library path is refused.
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

    // Every lookup reads the file: a change is seen at once, however it was made.
    void lookupsSeeEveryChangeOfTheClassesFile()
    {
        QFETCH(bool, inPlace);
        const QString path = SettingsHive::filePath(SettingsHive::Hive::Classes);
        // Every "A" in the path becomes "Z", keeping the length, so an in-place rewrite leaves the
        // file size unchanged, as checked next.
        const QString other = QString(libraryA()).replace(QStringLiteral("A"), QStringLiteral("Z"));
        QCOMPARE(other.size(), libraryA().size());
        for (int pass = 0; pass < 2; ++pass) {
            // Two lookups before the change: a cached result would serve the second one, and then
            // also the lookups after the change.
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(libraryA()));
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(libraryA()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray before = file.readAll();
            const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
            file.close();
            // Overwrites the bytes without truncating and restores the modification time, so
            // neither size nor time reveals the edit.
            if (inPlace) {
                QVERIFY(file.open(QIODevice::ReadWrite));
                QByteArray after = before;
                after.replace(QFile::encodeName(libraryA()), QFile::encodeName(other));
                // The file is opened without truncation and written from the start, so exactly the
                // old byte count is replaced.
                QVERIFY(file.write(after) == before.size());
                QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
                file.close();
            } else {
                QVERIFY(SettingsHive(SettingsHive::Hive::Classes)
                            .setText(progIdA + QStringLiteral("\\Library"), QString(), other));
            }
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(other));
            QCOMPARE(ComponentRegistry::libraryFor(progIdA), std::optional(other));
            // Restores the original path so the second pass, and later tests, start from the
            // registered state.
            QVERIFY(SettingsHive(SettingsHive::Hive::Classes)
                        .setText(progIdA + QStringLiteral("\\Library"), QString(), libraryA()));
        }
    }

    // What a host reads before it loads a library: the library's own code never runs for it.
    void metadataIsReadWithoutLoadingTheLibrary()
    {
        // Polled, because earlier tests may release their libraries late.
        QTRY_VERIFY(!isHeld(libraryA()) && !isHeld(libraryB()));
        const auto a = ControlMetadata::ofLibrary(libraryA());
        const auto b = ControlMetadata::ofLibrary(libraryB());
        QVERIFY(a && b);
        QCOMPARE(a->progIds(), QStringList { progIdA });
        QCOMPARE(a->needs(), QStringList());
        // Library A declares no needs, while B declares it needs the web engine.
        QVERIFY(!a->needs(ControlMetadata::webEngine()));
        QVERIFY(b->needs(ControlMetadata::webEngine()));
        // An unversioned, differently cased identifier maps to A's declared versioned one; B's
        // identifier is not declared by A and gives none.
        QCOMPARE(a->declaredProgId(QStringLiteral("VISTRELTEST.controla")), std::optional(progIdA));
        QCOMPARE(a->declaredProgId(progIdB), std::nullopt);
        QCOMPARE(ComponentRegistry::pluginProgIds(libraryB()), std::optional(QStringList { progIdB }));
        // None of the metadata reads loaded either library.
        QVERIFY(!isHeld(libraryA()) && !isHeld(libraryB()));

        // A plugin that is not a control plugin, a plain library, a missing path and an empty path
        // all give no metadata and no identifiers.
        for (const QString& other : { QStringLiteral(NOT_A_CONTROL_PLUGIN), QStringLiteral(NOT_A_PLUGIN),
                 QStringLiteral("/nonexistent/libvistrel_missing.so"), QString() }) {
            QCOMPARE(ControlMetadata::ofLibrary(other).has_value(), false);
            QCOMPARE(ComponentRegistry::pluginProgIds(other), std::nullopt);
        }
    }

    void noticesArriveQueuedOnTheReceiversThread()
    {
        NoticeReceiver receiver;
        // The worker posts two notices to the receiver and one to null; the expected list holds no
        // entry for the null target.
        std::unique_ptr<QThread> worker(QThread::create([&receiver] {
            ControlNotice::post(&receiver, ControlNotice::ImageDoneNotice, 0);
            ControlNotice::postConversionDone(&receiver, 0, ControlNotice::Conversion::Converted);
            ControlNotice::postPreparation(nullptr, ControlNotice::Preparation::Ready);
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        ControlNotice::postPreparation(&receiver, ControlNotice::Preparation::Ready);
        // Posted events wait for the GUI thread's event loop, which first runs inside
        // `QTRY_COMPARE`, so nothing has arrived yet.
        QVERIFY(receiver.received.isEmpty());

        using Received = NoticeReceiver::Received;
        QThread* gui = QThread::currentThread();
        // Parameters as traced: `post` with 0 gives wParam 0 and lParam 0, `postConversionDone`
        // with 0 and `Converted` gives 0 and 1, and `postPreparation` with `Ready` gives 1 and 0.
        // All three run on the GUI thread, in posting order.
        QTRY_COMPARE(receiver.received,
            (QList<Received> { { ControlNotice::ImageDoneNotice, 0, 0, gui },
                { ControlNotice::ConversionDoneNotice, 0, 1, gui }, { ControlNotice::PrepareNotice, 1, 0, gui } }));
        // The numeric event types are fixed values.
        QCOMPARE(int(ControlNotice::PrepareNotice), 0x8014);
        QCOMPARE(int(ControlNotice::ConversionDoneNotice), 0x8016);
        // An event type next to the notice types is not taken for a notice.
        const QEvent other(QEvent::Type(0x8013));
        QCOMPARE(ControlNotice::from(&other), nullptr);
    }

    void controlsOfTwoLibrariesShareOneAgentSettings()
    {
        QWidget host;
        const auto a = ControlFactory::create<ITestControl>(progIdA, &host);
        const auto b = ControlFactory::create<ITestControl>(progIdB, &host);
        QVERIFY2(a.control && b.control, qPrintable(a.error + b.error));
        // Controls from two different libraries see one `AgentSettings` object, the host's
        // `instance()`.
        QCOMPARE(a.control->agentSettingsAddress(), b.control->agentSettingsAddress());
        QCOMPARE(a.control->agentSettingsAddress(), static_cast<const void*>(&AgentSettings::instance()));
    }
};

// The moc include is needed because classes with `Q_OBJECT` are defined in this source file.
QTEST_MAIN(TestControlSeam)
#include "tst_controlseam.moc"
