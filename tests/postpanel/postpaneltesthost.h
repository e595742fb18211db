#pragma once

// What the upload list's tests share: the item control entered in a classes file of the test's own,
// a receiver that keeps every event in order, and answering the modal windows the control opens.
#include "controls/preparationprogress.h"
#include "shareui.h"
#include "ui/componentregistry.h"
#include "ui/controlid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <functional>

namespace PostPanelTestHost {

// Enters the item details control's library in a classes file in `dir`; true when it is entered.
inline bool registerItemControl(const QTemporaryDir& dir)
{
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(dir.filePath(QStringLiteral("classes.conf"))));
    void* library = dlopen(ITEMSHEET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(library, "registerComponents"));
    const bool entered = registerComponents && registerComponents() == ComponentRegistry::RegistrationDone;
    dlclose(library);
    return entered;
}

// How long a modal window that opens after its action may take to show.
constexpr int modalWaitMs = 3000;

// Runs `answer` on the next modal window once it shows, while `action` runs or shortly after; true
// when one showed.
inline bool whenModalShows(const std::function<void(QWidget*)>& answer, const std::function<void()>& action)
{
    bool shown = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer.stop();
            shown = true;
            answer(modal);
        }
    });
    timer.start();
    action();
    // A window that opens without a loop of its own comes once the action has returned.
    if (!shown)
        QTest::qWaitFor([&] { return shown; }, modalWaitMs);
    return shown;
}

// Clicks the button of `dialog` with control identifier `id`.
inline void clickChild(QWidget* dialog, int id)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (ControlId::of(button) == id) {
            button->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(id)));
}

// Keeps the events of the control it watches.
class EventLog : public QObject {
public:
    struct Event {
        QString member;
        int progress;
        QString status;
        bool operator==(const Event&) const = default;
    };
    QList<Event> events;

    void watch(ShareUI& panel)
    {
        connect(&panel, &ShareUI::OnStartLoad, this, [this] {
            events.append({ QStringLiteral("OnStartLoad"), 0, {} });
        });
        connect(&panel, &ShareUI::OnSaveProgress, this, [this](int progress, const QString& status) {
            events.append({ QStringLiteral("OnSaveProgress"), progress, status });
        });
    }
    bool allPrepared() const
    {
        return events.contains(Event { QStringLiteral("OnSaveProgress"), PreparationProgress::AllPrepared, {} });
    }
};

} // namespace PostPanelTestHost
