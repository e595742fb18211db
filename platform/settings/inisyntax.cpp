/*
 * Converts key paths, section names and text values to and from the bytes QSettings uses for them
 * in INI files. Keys escape "/" as a backslash and other characters as %XX or %UXXXX, and section
 * headers reuse that escaping. Text values get C-style escapes, quotes and "@" markers on writing.
 * Reading undoes them and passes the result to textOfVariant, which unwraps @String and string
 * @Variant forms and turns other typed forms away.
 */
#include "settings/inisyntax.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>

#include <array>
#include <utility>

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

bool isHexDigit(char16_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// The digit's value, or -1 when ch is no digit or is too large for base; e.g. '9' in base 8 gives
// -1.
int digitValue(char ch, int base)
{
    int value = -1;
    if (ch >= '0' && ch <= '9')
        value = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
        value = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
        value = ch - 'A' + 10;
    return value < base ? value : -1;
}

qsizetype skipBlanks(QByteArrayView bytes, qsizetype from)
{
    while (from < bytes.size() && isBlank(bytes.at(from)))
        ++from;
    return from;
}

// Never chops below limit characters, so blanks that came from escapes or closing quotes before
// that point survive.
void chopTrailingBlanks(QString& text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t')))
        text.chop(1);
}

// The character a one-letter escape stands for, or 0.
char simpleEscape(char code)
{
    static constexpr std::array<std::pair<char, char>, 11> codes { { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' },
        { 'n', '\n' }, { 'r', '\r' }, { 't', '\t' }, { 'v', '\v' }, { '"', '"' }, { '?', '?' }, { '\'', '\'' },
        { '\\', '\\' } } };
    for (const auto& [letter, meaning] : codes) {
        if (letter == code)
            return meaning;
    }
    return 0;
}

// Upper-case hex padded with zeros to width: 0xE9 at width 2 gives "E9", 0x3B1 at width 4 gives
// "03B1".
QByteArray hexUpper(char16_t ch, int width) { return QByteArray::number(ch, 16).toUpper().rightJustified(width, '0'); }

// Of the forms QSettings reads as a rectangle, size or point, the one `raw` has with its number count
// right; such a value is no text.
bool isGeometry(const QString& raw)
{
    static constexpr std::array<std::pair<QLatin1StringView, int>, 3> forms { { { QLatin1StringView("@Rect("), 4 },
        { QLatin1StringView("@Size("), 2 }, { QLatin1StringView("@Point("), 2 } } };
    for (const auto& [prefix, count] : forms) {
        if (raw.startsWith(prefix)) {
            const QStringView arguments = QStringView(raw).sliced(prefix.size());
            // Spaces separate the numbers and one ")" ends them, so their sum equals the number
            // count: "@Rect(1 2 3 4)" has three spaces and one ")", four in all.
            return arguments.count(QLatin1Char(' ')) + arguments.count(QLatin1Char(')')) == count;
        }
    }
    return false;
}

} // namespace

QByteArray IniSyntax::escapedKey(QStringView key)
{
    QByteArray result;
    result.reserve(key.size() * 3 / 2);
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        // E.g. "a/b c" becomes "a\b%20c": the slash turns into the file's separator and the space
        // into %20.
        if (ch == '/')
            result += '\\';
        else if ((ch < 0x80 && QChar::isLetterOrNumber(ch)) || ch == '_' || ch == '-' || ch == '.')
            result += char(ch);
        else if (ch <= 0xFF)
            result += '%' + hexUpper(ch, 2);
        else
            result += "%U" + hexUpper(ch, 4);
    }
    return result;
}

QString IniSyntax::unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded.at(i);
        if (ch == QLatin1Char('\\')) {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != QLatin1Char('%') || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        const bool wide = decoded.at(i + 1) == QLatin1Char('U');
        const int digits = wide ? 4 : 2;
        const qsizetype first = i + (wide ? 2 : 1);
        bool ok = false;
        // Too few characters left, or digits that are not hex, keep the "%" literally and scanning
        // goes on after it, so "%zz" reads back as "%zz".
        const ushort code = first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

QByteArray IniSyntax::sectionHeader(QStringView name)
{
    const QByteArray escaped = escapedKey(name);
    // "[General]" holds the keys outside any section; a section of that name is written with a "%".
    if (escaped.compare("general", Qt::CaseInsensitive) == 0)
        return "[%" + escaped + ']';
    return '[' + escaped + ']';
}

QString IniSyntax::sectionPrefix(QByteArrayView headerLine)
{
    qsizetype end = headerLine.indexOf(']');
    if (end < 0)
        end = headerLine.size();
    const QByteArrayView name = headerLine.first(end).sliced(1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    // The reverse of sectionHeader: "[%General]" is the section named General, keeping the
    // spelling after the "%".
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + QLatin1Char('/');
    return unescapedKey(name) + QLatin1Char('/');
}

QByteArray IniSyntax::escapedText(const QString& text)
{
    QString raw = text;
    // QSettings writes text holding a NUL as @String(...) and reads a leading "@" as a type
    // marker, so that "@" is doubled; textOfVariant undoes both.
    if (text.contains(QChar::Null))
        raw = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        raw.prepend(QLatin1Char('@'));

    QByteArray result;
    result.reserve(raw.size() * 3 / 2);
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    bool needsQuotes = false;
    // After a numeric escape a following hex digit would join it, so that digit is escaped too.
    bool escapeHexDigit = false;
    for (const QChar& qch : raw) {
        const char16_t ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // E.g. a NUL followed by "1" is written "\0\x31", since "\01" would read back as a single
        // character.
        if (escapeHexDigit && isHexDigit(ch)) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeHexDigit = false;
        if (ch == 0) {
            result += "\\0";
            escapeHexDigit = true;
        } else if (ch == '"' || ch == '\\') {
            result += '\\';
            result += char(ch);
        } else if (ch >= '\a' && ch <= '\r') {
            static constexpr char letters[] = "abtnvfr"; // \a \b \t \n \v \f \r
            result += '\\';
            result += letters[ch - '\a'];
        } else if (ch <= 0x1F) {
            result += "\\x" + QByteArray::number(ch, 16);
            escapeHexDigit = true;
        } else {
            result += QByteArray(toUtf8(QStringView(&qch, 1)));
        }
    }
    // Blanks at either end would be dropped on reading and an unquoted "," reads as a list, so
    // such texts go in quotes.
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        result = '"' + result + '"';
    return result;
}

std::optional<QString> IniSyntax::unescapedText(QByteArrayView value)
{
    QString text;
    bool inQuotes = false;
    bool quoted = false;
    // Blanks at the end are dropped unless they came from an escape or quotes, or the value ends in an escape.
    bool chopAtEnd = true;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const qsizetype size = value.size();
    qsizetype chopLimit = 0;
    qsizetype i = skipBlanks(value, 0);
    while (i < size) {
        const char ch = value.at(i);
        if (ch == '\\') {
            // A backslash as the last byte escapes nothing; the value ends there and its trailing
            // blanks stay.
            if (++i >= size) {
                chopAtEnd = false;
                break;
            }
            const char code = value.at(i++);
            if (const char plain = simpleEscape(code)) {
                text += QLatin1Char(plain);
            } else if ((code == 'x' && i < size && digitValue(value.at(i), 16) >= 0) || digitValue(code, 8) >= 0) {
                const int base = code == 'x' ? 16 : 8;
                char16_t number = code == 'x' ? 0 : char16_t(digitValue(code, 8));
                for (int digit; i < size && (digit = digitValue(value.at(i), base)) >= 0; ++i)
                    number = char16_t(number * base + digit);
                text += QChar(number);
                if (i >= size) {
                    chopAtEnd = false;
                    break;
                }
            } else if (code == 'x' && i >= size) {
                chopAtEnd = false;
                break;
            } else if ((code == '\n' || code == '\r') && i < size) {
                // A line continued after a backslash; "\r\n" and "\n\r" count as one break.
                const char next = value.at(i);
                if ((next == '\n' || next == '\r') && next != code)
                    ++i;
            }
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // A closing quote skips the blanks after it and shields the text read so far from
            // chopping.
            if (!inQuotes) {
                i = skipBlanks(value, i);
                chopLimit = text.size();
            }
        } else if (ch == ',' && !inQuotes) {
            return std::nullopt; // a list
        } else {
            qsizetype end = i + 1;
            // The run stops only at ASCII bytes, so no UTF-8 sequence is split between decoder
            // calls.
            while (end < size && value.at(end) != '\\' && value.at(end) != '"' && value.at(end) != ',')
                ++end;
            text += fromUtf8(value.sliced(i, end - i));
            i = end;
        }
    }
    // Any quote turns chopping off: the value a b followed by blanks reads as "a b", while "a "
    // written in quotes keeps its space.
    if (chopAtEnd && !quoted)
        chopTrailingBlanks(text, chopLimit);
    return textOfVariant(text);
}

std::optional<QString> IniSyntax::textOfVariant(const QString& raw)
{
    if (!raw.startsWith(QLatin1Char('@')))
        return raw;
    if (raw.endsWith(QLatin1Char(')'))) {
        // "@String(" is eight characters, so sliced(8).chopped(1) leaves what the parentheses
        // hold.
        if (raw.startsWith(QLatin1StringView("@String(")))
            return raw.sliced(8).chopped(1);
        if (raw.startsWith(QLatin1StringView("@Variant(")) || raw.startsWith(QLatin1StringView("@DateTime("))) {
            const bool dateTime = raw.at(1) == QLatin1Char('D');
            // The bytes after "@Variant(" (9 characters) or "@DateTime(" (10) are read as a
            // QVariant stream; only a string variant counts as text.
            QByteArray data = QStringView(raw).sliced(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&data, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant variant;
            stream >> variant;
            return variant.typeId() == QMetaType::QString ? std::optional(variant.toString()) : std::nullopt;
        }
        if (raw.startsWith(QLatin1StringView("@ByteArray(")) || raw == QLatin1StringView("@Invalid()")
            || isGeometry(raw))
            return std::nullopt;
    }
    // A doubled "@" is the escape escapedText writes, so one is dropped; any other "@" text, such
    // as "@ByteArray(x" without ")", reads as itself.
    if (raw.startsWith(QLatin1StringView("@@")))
        return raw.sliced(1);
    return raw;
}
