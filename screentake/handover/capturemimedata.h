#pragma once

// What a capture offers other programs. Stateless; GUI thread (pictures); nothing can fail.
// The clipboard gets the file (uri list and the GNOME file-manager form), the picture as PNG, and the
// HTML fragment (as HTML, and with its offsets header as the product's own format); a drag gets the
// file and the capture tool's private format, the path with its terminating zero.
#include <QImage>
#include <QSize>
#include <QString>

class QMimeData;

class CaptureMimeData {
public:
    static constexpr char htmlFormat[] = "application/x-vistrel-html-format";
    static constexpr char privateFormat[] = "application/x-screentake";

    static QMimeData* forClipboard(const QString& path, const QImage& picture);
    static QMimeData* forDrag(const QString& path);
    // The drag picture's size: the capture's, or scaled so its longer side is the maximum.
    static QSize dragPictureSize(QSize capture);
};
