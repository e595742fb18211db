#include "core/htmlpiecewriter.h"
#include "core/utf8textfile.h"

namespace {

const QString blankAddress = QStringLiteral("about:blank");

} // namespace

HtmlPieceWriter::HtmlPieceWriter(bool wrap, const QString& title, const QString& sourceAddress)
    : m_wrap(wrap)
    , m_title(title)
    , m_sourceAddress(sourceAddress.isEmpty() ? blankAddress : sourceAddress)
{
}

bool HtmlPieceWriter::write(const QString& path, const QString& content) const
{
    Utf8TextFile file(path, Utf8TextFile::Utf8WithBom);
    if (!file.create())
        return false;
    const bool written = writeParts(file, content);
    return file.close() && written;
}

bool HtmlPieceWriter::writeParts(Utf8TextFile& file, const QString& content) const
{
    bool ok = true;
    // The comment always comes first, wrapped or not, so browsers find it.
    if (m_sourceAddress.compare(blankAddress, Qt::CaseInsensitive) != 0)
        ok = file.writeText(savedFromComment()) && ok;
    if (m_wrap)
        ok = file.writeText(head()) && ok;
    if (!content.isEmpty()) {
        const bool table = m_wrap && needsTable(content);
        if (table)
            ok = file.writeText(QStringLiteral("<table>\r\n")) && ok;
        ok = file.writeText(content) && ok;
        if (table)
            ok = file.writeText(QStringLiteral("</table>\r\n")) && ok;
    }
    if (m_wrap)
        ok = file.writeText(QStringLiteral("\r\n</body>\r\n</html>")) && ok;
    return ok;
}

QString HtmlPieceWriter::savedFromComment() const
{
    // The length counts UTF-16 code units; longer addresses simply print more digits.
    return QStringLiteral("<!-- saved from url=(")
        + QStringLiteral("%1").arg(m_sourceAddress.size(), 4, 10, QLatin1Char('0')) + QLatin1Char(')') + m_sourceAddress
        + QStringLiteral(" -->\r\n\r\n");
}

QString HtmlPieceWriter::head() const
{
    return QStringLiteral(
               "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
               "<title>")
        + m_title + QStringLiteral("</title>\r\n<base target=\"_top\">\r\n</head>\r\n<body>\r\n");
}

// Rows or cells that appear before any table (or without one) would be dropped by a browser; they
// need a table around them.
bool HtmlPieceWriter::needsTable(const QString& content)
{
    const QString lower = content.toLower();
    const qsizetype table = lower.indexOf(QLatin1String("<table"));
    const qsizetype cell = lower.indexOf(QLatin1String("<td"));
    const qsizetype row = lower.indexOf(QLatin1String("<tr"));
    const auto before = [table](qsizetype at) { return at >= 0 && (table < 0 || at < table); };
    return before(cell) || before(row);
}
