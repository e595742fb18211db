/*
 * Builds the data a capture offers to other programs, each object newly allocated and handed to
 * the caller, and the size of the drag picture. The clipboard object carries the file URL in two
 * forms, a PNG copy of the picture and two HTML texts; the drag object carries the URL and the
 * path as zero-terminated bytes.
 */
#include "handover/capturemimedata.h"

#include "handover/htmlclipboardtext.h"
#include "screentakeids.h"

#include <QBuffer>
#include <QFile>
#include <QMimeData>
#include <QUrl>

QMimeData* CaptureMimeData::forClipboard(const QString& path, const QImage& picture)
{
    auto* data = new QMimeData;
    const QUrl file = QUrl::fromLocalFile(path);
    data->setUrls({ file });
    // The file-manager form is the word "copy", a line feed, then the encoded file URL.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + file.toEncoded());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    data->setData(QStringLiteral("image/png"), png);
    // The same path gives both HTML texts: the bare page as text/html, and the page behind its
    // offsets header under htmlFormat.
    data->setHtml(QString::fromUtf8(HtmlClipboardText::page(path)));
    data->setData(QString::fromLatin1(htmlFormat), HtmlClipboardText::build(path));
    return data;
}

QMimeData* CaptureMimeData::forDrag(const QString& path)
{
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(path) });
    data->setData(QString::fromLatin1(privateFormat), QFile::encodeName(path) + '\0');
    return data;
}

QSize CaptureMimeData::dragPictureSize(QSize capture)
{
    const int longer = std::max(capture.width(), capture.height());
    if (longer <= ScreentakeIds::dragPictureMax)
        return capture;
    // Multiplying before dividing keeps precision; the division truncates. For example, 1200 by
    // 600 with a maximum of 300 gives 300 by 150.
    return QSize(capture.width() * ScreentakeIds::dragPictureMax / longer,
        capture.height() * ScreentakeIds::dragPictureMax / longer);
}
