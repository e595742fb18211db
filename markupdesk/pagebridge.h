#pragma once

// The object the editor's script in the page reaches through the web channel (as "bridge"): it
// reports changes of the document and the answers of fetches. GUI thread only.
#include <QObject>
#include <QString>

class PageBridge : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public Q_SLOTS:
    void contentChanged();
    void fetched(int id, bool ok, const QString& base64, const QString& reason);

Q_SIGNALS:
    void changed();
    void fetchEnded(int id, bool ok, const QByteArray& data, const QString& reason);
};
