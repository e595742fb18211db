/*
 * Extracts contacts, each a formatted name with its e-mail addresses, from vCard data. unfold
 * joins folded and quoted-printable soft-broken physical lines into logical lines, parseLine
 * splits each into name, parameters and value, and read keeps the cards between BEGIN:VCARD and
 * END:VCARD that have at least one address. Values are decoded from quoted-printable and their
 * charset, then unescaped. Input is capped at maxBytes, and addresses at maxAddresses over the
 * whole data.
 */
#include "core/vcardreader.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameText(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The colon that ends the name and parameters: the first one outside double quotes.
qsizetype valueColon(QByteArrayView line)
{
    // Example: in EMAIL;X-A="a:b":x@y the colon inside the quotes is skipped and the one before
    // x@y is returned.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// One content line: [group.]NAME *(;PARAM[=VALUE]) : VALUE. Only what the reader uses is kept, as
// views into the line: no list of parameters is built, however many there are.
struct ContentLine {
    QByteArrayView name;
    QByteArrayView value;
    bool quotedPrintable = false;
    bool hasCharset = false;
    QByteArrayView charset;
};

QByteArrayView parameterValue(QByteArrayView value)
{
    // Surrounding quotes are dropped only when both are there: "utf-8" becomes utf-8, while a lone
    // quote stays.
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.sliced(1, value.size() - 2);
    return value;
}

void readParameter(QByteArrayView part, ContentLine& parsed)
{
    if (part.isEmpty())
        return;
    const qsizetype equals = part.indexOf('=');
    const QByteArrayView key = (equals < 0 ? part : part.first(equals)).trimmed();
    const QByteArrayView value = equals < 0 ? QByteArrayView() : parameterValue(part.sliced(equals + 1));
    // Both ENCODING=QUOTED-PRINTABLE and a bare QUOTED-PRINTABLE parameter turn decoding on.
    if ((sameText(key, "ENCODING") && sameText(value, "QUOTED-PRINTABLE"))
        || (value.isEmpty() && sameText(key, "QUOTED-PRINTABLE")))
        parsed.quotedPrintable = true;
    // Only the first CHARSET parameter counts; later ones are ignored.
    if (!parsed.hasCharset && sameText(key, "CHARSET")) {
        parsed.hasCharset = true;
        parsed.charset = value;
    }
}

bool parseLine(QByteArrayView line, ContentLine& parsed)
{
    const qsizetype colon = valueColon(line);
    // No colon, or a colon at the very start, leaves no name, so the line is not taken as a
    // content line.
    if (colon <= 0)
        return false;
    const QByteArrayView head = line.first(colon);
    qsizetype end = head.indexOf(';');
    QByteArrayView name = (end < 0 ? head : head.first(end)).trimmed();
    // The group before the last dot is dropped, so item1.EMAIL is read as EMAIL.
    const qsizetype dot = name.lastIndexOf('.');
    parsed.name = dot < 0 ? name : name.sliced(dot + 1);
    // Each round takes the text between one semicolon and the next, or the end of the head;
    // readParameter skips empty parts.
    while (end >= 0) {
        const qsizetype start = end + 1;
        end = head.indexOf(';', start);
        readParameter(head.sliced(start, (end < 0 ? head.size() : end) - start), parsed);
    }
    parsed.value = line.sliced(colon + 1);
    return true;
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
    // Quoted-printable is undone first; otherwise the raw value is viewed without copying.
    const QByteArray decoded
        = line.quotedPrintable ? VCardReader::decodeQuotedPrintable(line.value.toByteArray()) : QByteArray();
    const QByteArrayView bytes = line.quotedPrintable ? QByteArrayView(decoded) : line.value;
    // A charset other than UTF-8 is tried by its upper-cased name; an unknown one, like no charset
    // at all, falls back to UTF-8.
    if (!line.charset.isEmpty() && !sameText(line.charset, "UTF-8")) {
        QStringDecoder decoder(line.charset.toByteArray().toUpper().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QString withoutMailto(const QString& address)
{
    static const QString mailto = QStringLiteral("mailto:");
    QStringView rest = QStringView(address).trimmed();
    // Repeated prefixes go too: " mailto:MAILTO:a@b" becomes "a@b".
    while (rest.startsWith(mailto, Qt::CaseInsensitive))
        rest = rest.sliced(mailto.size()).trimmed();
    return rest.toString();
}

// The logical line being gathered. Where its value starts is found once, scanning only what each
// continuation adds, so a long line made of many pieces costs no more than its length.
class LogicalLine {
public:
    bool isStarted() const { return m_started; }
    const QByteArray& text() const { return m_text; }

    void start(QByteArrayView physical)
    {
        m_text = physical.toByteArray();
        m_started = true;
        m_scanned = 0;
        m_quoted = false;
        m_colon = -1;
        m_quotedPrintableHead = false;
    }
    void append(QByteArrayView piece) { m_text.append(piece); }
    void chop() { m_text.chop(1); }

    // A quoted-printable line ending in "=" goes on with the next physical line.
    bool endsSoftBreak()
    {
        if (!m_text.endsWith('='))
            return false;
        // An = that comes before the value colon does not count: the line must already have
        // reached its value and have a quoted-printable head.
        findColon();
        return m_colon >= 0 && m_quotedPrintableHead;
    }

private:
    void findColon()
    {
        // Resumes at m_scanned and stops once a colon is found, so each byte is looked at no more
        // than once per logical line.
        for (; m_colon < 0 && m_scanned < m_text.size(); ++m_scanned) {
            const char c = m_text[m_scanned];
            if (c == '"') {
                m_quoted = !m_quoted;
            } else if (c == ':' && !m_quoted) {
                m_colon = m_scanned;
                // The head is checked once, ignoring case, for the text anywhere in it.
                m_quotedPrintableHead = m_text.first(m_colon).toUpper().contains("QUOTED-PRINTABLE");
            }
        }
    }

    QByteArray m_text;
    bool m_started = false;
    qsizetype m_scanned = 0;
    bool m_quoted = false;
    qsizetype m_colon = -1;
    bool m_quotedPrintableHead = false;
};

}

void VCardReader::unfold(const QByteArray& data, const std::function<void(const QByteArray&)>& line)
{
    LogicalLine current;
    qsizetype start = 0;
    // Bytes past maxBytes are ignored, so a line cut there is delivered as it stands.
    const qsizetype size = qMin(data.size(), maxBytes);
    const QByteArrayView bytes(data.constData(), size);
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView physical = bytes.sliced(start, end - start);
        // CR LF counts as one line break, while a lone CR or LF each end a line, so LF followed by
        // CR gives an empty line between them.
        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;

        // A line that starts with a space or tab folds onto the previous one, losing that first
        // character.
        const bool continuation = !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t');
        if (current.isStarted() && continuation) {
            // Folding is checked before the soft break, so a folded piece is joined even when the
            // text so far ends in =.
            current.append(physical.sliced(1));
            continue;
        }
        // Example: "NOTE;ENCODING=QUOTED-PRINTABLE:a=" followed by "b" becomes
        // "NOTE;ENCODING=QUOTED-PRINTABLE:ab".
        if (current.isStarted() && current.endsSoftBreak()) {
            current.chop();
            current.append(physical);
            continue;
        }
        if (current.isStarted())
            line(current.text());
        current.start(physical);
    }
    if (current.isStarted())
        line(current.text());
}

QList<QByteArray> VCardReader::unfold(const QByteArray& data)
{
    QList<QByteArray> lines;
    unfold(data, [&lines](const QByteArray& line) { lines.append(line); });
    return lines;
}

QByteArray VCardReader::decodeQuotedPrintable(const QByteArray& value)
{
    QByteArray decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Only = followed by two hex digits is decoded: "=41" gives A, while "=4" or "=G1" stays
        // as written.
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
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // \n and \N become a newline, any other escaped character stands for itself (\, gives a
        // comma), and a final lone backslash is kept.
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
    // Counted over all the cards in the data, so maxAddresses limits the whole read, not each
    // card.
    qsizetype addresses = 0;
    unfold(data, [&](const QByteArray& line) {
        ContentLine parsed;
        // Lines that are not content lines, such as empty ones, are skipped.
        if (!parseLine(line, parsed))
            return;
        // A BEGIN inside an open card starts over, dropping what that card had gathered.
        if (sameText(parsed.name, "BEGIN") && sameText(parsed.value.trimmed(), "VCARD")) {
            card = {};
            inCard = true;
        } else if (sameText(parsed.name, "END") && sameText(parsed.value.trimmed(), "VCARD")) {
            // A card is kept only when it was opened with BEGIN and gathered an address; a card
            // without END is never kept.
            if (inCard && !card.emails.isEmpty())
                contacts.append(std::move(card));
            card = {};
            inCard = false;
        } else if (inCard && sameText(parsed.name, "FN")) {
            card.name = unescape(decodeText(parsed)).trimmed();
        } else if (inCard && sameText(parsed.name, "EMAIL") && addresses < maxAddresses) {
            const QString address = withoutMailto(unescape(decodeText(parsed)));
            // Addresses left empty after stripping take no share of the limit.
            if (!address.isEmpty()) {
                card.emails.append(address);
                ++addresses;
            }
        }
    });
    return contacts;
}

bool VCardReader::isRegularFile(const QString& path)
{
    struct stat status { };
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QList<VCardReader::Contact> VCardReader::readFile(const QString& path)
{
    // Opened without waiting (a pipe would block the open itself), then read only when what was
    // opened is a regular file: a link swapped between a check and the open changes nothing.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return {};
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it itself; only a failed open leaves it
    // to be closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {};
    }
    // At most maxBytes are read, the same cap that unfold applies.
    return read(file.read(maxBytes));
}
