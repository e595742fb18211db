#include "vcardreader.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// One content line: [group.]NAME *(;PARAM[=VALUE]) : VALUE, with parameter names upper-cased.
struct ContentLine {
    QByteArray name;
    QList<QPair<QByteArray, QByteArray>> parameters;
    QByteArray value;

    bool hasParameter(const QByteArray& key, const QByteArray& value) const
    {
        for (const auto& [k, v] : parameters) {
            if ((k == key && v.compare(value, Qt::CaseInsensitive) == 0) || (v.isEmpty() && k == value.toUpper()))
                return true;
        }
        return false;
    }
    QByteArray parameter(const QByteArray& key) const
    {
        for (const auto& [k, v] : parameters) {
            if (k == key)
                return v;
        }
        return {};
    }
    bool isQuotedPrintable() const { return hasParameter("ENCODING", "QUOTED-PRINTABLE"); }
};

// The colon that ends the name and parameters: the first one outside double quotes.
qsizetype valueColon(const QByteArray& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

bool parseLine(const QByteArray& line, ContentLine& parsed)
{
    const qsizetype colon = valueColon(line);
    if (colon <= 0)
        return false;
    const QList<QByteArray> head = line.left(colon).split(';');
    QByteArray name = head.first().trimmed().toUpper();
    const qsizetype dot = name.lastIndexOf('.');
    parsed.name = dot < 0 ? name : name.mid(dot + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& part = head[i];
        const qsizetype equals = part.indexOf('=');
        QByteArray key = (equals < 0 ? part : part.left(equals)).trimmed().toUpper();
        QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        parsed.parameters.append({ key, value });
    }
    parsed.value = line.mid(colon + 1);
    return true;
}

bool endsSoftBreak(const QByteArray& line)
{
    const qsizetype colon = valueColon(line);
    return line.endsWith('=') && colon >= 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString decodeText(const ContentLine& line)
{
    const QByteArray bytes = line.isQuotedPrintable() ? VCardReader::decodeQuotedPrintable(line.value) : line.value;
    const QByteArray charset = line.parameter("CHARSET").toUpper();
    if (!charset.isEmpty() && charset != "UTF-8") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QString withoutMailto(const QString& address)
{
    static const QString mailto = QStringLiteral("mailto:");
    QString trimmed = address.trimmed();
    while (trimmed.startsWith(mailto, Qt::CaseInsensitive))
        trimmed = trimmed.mid(mailto.size()).trimmed();
    return trimmed;
}

}

QList<QByteArray> VCardReader::unfold(const QByteArray& data)
{
    QList<QByteArray> lines;
    QByteArray current;
    bool haveCurrent = false;
    qsizetype start = 0;
    const qsizetype size = qMin(data.size(), maxBytes);
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArray physical = data.mid(start, end - start);
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        start = end + 1;

        const bool continuation = !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t');
        if (haveCurrent && continuation) {
            current += physical.mid(1);
            continue;
        }
        if (haveCurrent && endsSoftBreak(current)) {
            current.chop(1);
            current += physical;
            continue;
        }
        if (haveCurrent)
            lines.append(current);
        current = physical;
        haveCurrent = true;
    }
    if (haveCurrent)
        lines.append(current);
    return lines;
}

QByteArray VCardReader::decodeQuotedPrintable(const QByteArray& value)
{
    QByteArray decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            decoded.append(char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
            i += 2;
        } else if (value[i] == '=' && i + 1 == value.size()) {
            break; // a soft break left at the end
        } else {
            decoded.append(value[i]);
        }
    }
    return decoded;
}

QString VCardReader::unescape(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            text.append(next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next);
        } else {
            text.append(value[i]);
        }
    }
    return text;
}

QList<VCardReader::Contact> VCardReader::read(const QByteArray& data)
{
    QList<Contact> contacts;
    Contact card;
    bool inCard = false;
    for (const QByteArray& line : unfold(data)) {
        ContentLine parsed;
        if (!parseLine(line, parsed))
            continue;
        const QByteArray value = parsed.value.trimmed().toUpper();
        if (parsed.name == "BEGIN" && value == "VCARD") {
            card = {};
            inCard = true;
        } else if (parsed.name == "END" && value == "VCARD") {
            if (inCard && !card.emails.isEmpty())
                contacts.append(card);
            inCard = false;
        } else if (inCard && parsed.name == "FN") {
            card.name = unescape(decodeText(parsed)).trimmed();
        } else if (inCard && parsed.name == "EMAIL") {
            const QString address = withoutMailto(unescape(decodeText(parsed)));
            if (!address.isEmpty())
                card.emails.append(address);
        }
    }
    return contacts;
}

QList<VCardReader::Contact> VCardReader::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(file.read(maxBytes));
}
