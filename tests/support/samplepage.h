#pragma once

// A small web page the page-item tests serve and save: a heading, a red box from its style sheet and a
// blue picture, each resource under `prefix` ("" on the test server, "name_files/" beside a file).
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace SamplePage {

inline QByteArray png(QColor colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline const QByteArray picture = png(Qt::blue, 120);
inline const QByteArray styleSheet
    = "body { margin: 20px; font: 16px sans-serif } .box { background: #c00000; width: 300px; height: 200px }\n";

inline QByteArray html(const QByteArray& prefix, const QByteArray& heading = "Our trip")
{
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>Trip</title><link rel=stylesheet href=\"" + prefix
        + "style.css\"></head><body><h1>" + heading + "</h1><div class=box></div><img src=\"" + prefix
        + "picture.png\" width=120 height=120><p>The end.</p></body></html>";
}

} // namespace SamplePage
