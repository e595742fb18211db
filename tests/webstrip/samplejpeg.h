#pragma once

// The bytes of a small JPEG picture of one colour, as a web server of a test serves it.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray sampleJpeg(QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}
