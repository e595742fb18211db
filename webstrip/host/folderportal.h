#pragma once

// The desktop's folder picker, through the desktop portal's FileChooser (GNOME, KDE and the others
// answer it): pick() asks for one folder and waits for the user's answer. It blocks its thread
// until the picker closes, so it runs on the host's worker that waits for the user, never on the
// thread that reads the browser's pipe.
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <optional>

class QEventLoop;

class FolderPortal : public QObject {
    Q_OBJECT

public:
    // The chosen folder; empty when cancelled; nothing when the desktop has no picker to show.
    static std::optional<QString> pick(const QString& title);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);

private:
    explicit FolderPortal(const QDBusConnection& bus);
    std::optional<QString> run(const QString& title);
    void listen(bool on);

    QDBusConnection m_bus;
    QString m_requestPath;
    QEventLoop* m_loop = nullptr;
    QString m_folder;
};
