#pragma once

// The frozen screen on Wayland: the desktop portal's Screenshot request, without its dialog. Used on
// the GUI thread; reports when the portal answers (a refusal, a failure or a missing portal is
// failed()). The picture file the portal wrote is removed once read when it lies in a temporary or
// cache folder, and left where the user keeps files (a portal that saves into Pictures).
#include "snapshot/screensnapshot.h"

#include <QDBusConnection>

class PortalScreenSnapshot : public ScreenSnapshot {
    Q_OBJECT

public:
    explicit PortalScreenSnapshot(
        const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    void take() override;

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);

private:
    QDBusConnection m_bus;
    QString m_requestPath;
};
