#pragma once

// The HTML clipboard text of a capture: a header of byte offsets (ten digits each) in front of a small
// HTML page whose fragment shows the captured file. Stateless; any thread; nothing can fail.
#include <QByteArray>
#include <QString>

class HtmlClipboardText {
public:
    // The header is always this many bytes long once its offsets are filled in.
    static constexpr int headerLength = 100;

    // The whole text, UTF-8: header, page start, fragment, page end. Offsets count bytes.
    static QByteArray build(const QString& filePath);
    // The page alone (from StartHTML to EndHTML), as HTML-aware programs paste it.
    static QByteArray page(const QString& filePath);
    // <img border="0" src="file://PATH"> and a line feed.
    static QByteArray fragment(const QString& filePath);
};
