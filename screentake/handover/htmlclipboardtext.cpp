/*
 * Builds the capture's HTML clipboard text from a fixed page start and end around an img fragment.
 * build() puts in front a header whose offsets come from the byte sizes of these pieces.
 */
#include "handover/htmlclipboardtext.h"

namespace {

const QByteArray pageStart("<HTML>\n<BODY>\n<!--StartFragment-->\n");
const QByteArray pageEnd("<!--EndFragment-->\n</BODY>\n</HTML>");

// Zero-padded to ten digits, e.g. 100 becomes "0000000100", so the header keeps its fixed length.
QByteArray offset(qsizetype value) { return QByteArray::number(qlonglong(value)).rightJustified(10, '0'); }

} // namespace

QByteArray HtmlClipboardText::fragment(const QString& filePath)
{
    return "<img border=\"0\" src=\"file://" + filePath.toUtf8() + "\">\n";
}

QByteArray HtmlClipboardText::page(const QString& filePath) { return pageStart + fragment(filePath) + pageEnd; }

QByteArray HtmlClipboardText::build(const QString& filePath)
{
    const QByteArray piece = fragment(filePath);
    const qsizetype startHtml = headerLength;
    // The page start is 35 bytes, so StartFragment is always 135; the header's five lines add up
    // to 100 bytes.
    const qsizetype startFragment = startHtml + pageStart.size();
    const qsizetype endFragment = startFragment + piece.size();
    const qsizetype endHtml = endFragment + pageEnd.size();
    const QByteArray header = "Version:0.9\nStartHTML:" + offset(startHtml) + "\nEndHTML:" + offset(endHtml)
        + "\nStartFragment:" + offset(startFragment) + "\nEndFragment:" + offset(endFragment) + '\n';
    Q_ASSERT(header.size() == headerLength);
    return header + pageStart + piece + pageEnd;
}
