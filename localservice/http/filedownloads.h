#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class ServiceCore;

// /files/<document id>/<destination>: the stored bytes of one file of a visible document.
class FileDownloads {
public:
    struct Found {
        QString path;
        QByteArray contentType;
        bool inline_ = false; // pictures are shown in pages; everything else is offered as a download
    };
    enum class Refusal { NotFound, Forbidden };

    explicit FileDownloads(ServiceCore& core);

    // The file, or why it is refused.
    std::optional<Found> find(qint64 documentId, const QString& destination, const QString& token, Refusal* refusal);

    static QByteArray contentTypeOf(const QString& destination, bool* inline_);

private:
    ServiceCore& m_core;
};
