#pragma once

#include <QByteArray>
#include <QString>

// A small, complete UTF-8 HTML page. Every text that goes in is escaped; only the builders' own
// markup is raw.
class HtmlPage {
public:
    explicit HtmlPage(const QString& title);

    static QString escape(const QString& text);
    // A link whose address and text are both escaped.
    static QString link(const QString& address, const QString& text);
    // A path segment or query value, percent-encoded for use in an address.
    static QString encoded(const QString& text);

    void addHeading(const QString& text);
    void addParagraph(const QString& text);
    // Markup made by the caller from escaped parts.
    void addMarkup(const QString& markup);

    QByteArray toUtf8() const;

private:
    QString m_title;
    QString m_body;
};
