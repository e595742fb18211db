/*
 * Builds a complete HTML page by appending fragments to a body string. toUtf8 wraps the body and
 * the title in a fixed document with inline styles. escape, link and encoded are static helpers
 * for callers who assemble their own markup before passing it to addMarkup.
 */
#include "http/htmlpage.h"

#include <QUrl>

HtmlPage::HtmlPage(const QString& title)
    : m_title(title)
{
}

QString HtmlPage::escape(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    // toHtmlEscaped leaves single quotes as they are, so they are turned into &#39; as well; the
    // text can then also sit inside single-quoted attributes.
    escaped.replace(u'\'', QStringLiteral("&#39;"));
    return escaped;
}

QString HtmlPage::link(const QString& address, const QString& text)
{
    // The address is only HTML-escaped here, not percent-encoded.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(escape(address), escape(text));
}

QString HtmlPage::encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

void HtmlPage::addHeading(const QString& text) { m_body += QStringLiteral("<h1>%1</h1>\n").arg(escape(text)); }

void HtmlPage::addParagraph(const QString& text) { m_body += QStringLiteral("<p>%1</p>\n").arg(escape(text)); }

// The markup is appended as is, with no escaping.
void HtmlPage::addMarkup(const QString& markup) { m_body += markup + u'\n'; }

QByteArray HtmlPage::toUtf8() const
{
    // The body is inserted raw because its parts were escaped when they were added; only the title
    // is escaped here.
    const QString page
        = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                         "<title>%1</title>\n<style>body{font-family:sans-serif;margin:2em;max-width:60em}"
                         ".doc{border-top:1px solid #ccc;padding:.5em 0}.doc img{float:right;max-width:"
                         "160px}.tags a{margin-right:.5em}</style></head>\n<body>\n%2"
                         "<p><small>Vistrel local service</small></p>\n</body></html>\n")
              .arg(escape(m_title), m_body);
    return page.toUtf8();
}
