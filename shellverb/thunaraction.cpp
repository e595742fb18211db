/*
 * Reads the user's uca.xml, or starts a new document, and drops any earlier action with this
 * unique id. It then appends a fresh action and writes the document back through QSaveFile. Every
 * failure goes through fail, which records the file and reason and returns false. Nothing is
 * written before the final step, so earlier failures leave the file as it was.
 */
#include "thunaraction.h"

#include "shellverbstrings.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString actionsTag = QStringLiteral("actions");
const QString actionTag = QStringLiteral("action");
const QString uniqueIdTag = QStringLiteral("unique-id");

void appendText(QDomDocument& document, QDomElement& parent, const QString& tag, const QString& text)
{
    QDomElement element = document.createElement(tag);
    // A null text gives an empty element, such as <directories/>.
    if (!text.isNull())
        element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

} // namespace

ThunarAction::ThunarAction(const QString& programPath, const QString& file)
    : m_programPath(programPath)
    , m_file(file)
{
}

QString ThunarAction::defaultFile()
{
    // With XDG_CONFIG_HOME unset on Linux, this is ~/.config/Thunar/uca.xml.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Thunar/uca.xml");
}

QString ThunarAction::command() const
{
    QString quoted = m_programPath;
    // Shell single-quote escaping: each ' becomes '\''. So /opt/it's/shellverb becomes
    // '/opt/it'\''s/shellverb' %F, with %F left unquoted after it.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QStringLiteral("' %F");
}

bool ThunarAction::install()
{
    // Clears the error of an earlier call, so errorString describes only this one.
    m_error.clear();
    QDomDocument document;
    QFile existing(m_file);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return fail(existing.errorString());
        QString parseError;
        if (!document.setContent(&existing, &parseError))
            return fail(QStringLiteral("it is not an XML file (%1)").arg(parseError));
        // A document with another root is refused rather than rewritten, which would lose its
        // content.
        if (document.documentElement().tagName() != actionsTag)
            return fail(QStringLiteral("its root element is not <actions>"));
    } else {
        // A new file gets an XML declaration and an empty <actions> root.
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        document.appendChild(document.createElement(actionsTag));
    }

    QDomElement actions = document.documentElement();
    for (QDomElement action = actions.firstChildElement(actionTag); !action.isNull();) {
        // Taken before any removal. A removed node has no siblings, so reading next afterwards
        // would end the loop early and leave later duplicates.
        const QDomElement next = action.nextSiblingElement(actionTag);
        // Every matching entry is removed, not only the first.
        if (action.firstChildElement(uniqueIdTag).text() == uniqueId)
            actions.removeChild(action);
        action = next;
    }
    QDomElement action = document.createElement(actionTag);
    appendText(document, action, QStringLiteral("icon"), QStringLiteral("vistrel"));
    appendText(document, action, QStringLiteral("name"), ShellverbStrings::text(ShellverbStrings::MenuText));
    appendText(document, action, uniqueIdTag, uniqueId);
    appendText(document, action, QStringLiteral("command"), command());
    appendText(document, action, QStringLiteral("description"), ShellverbStrings::helpText());
    appendText(document, action, QStringLiteral("patterns"), QStringLiteral("*"));
    // Each kind is appended as an empty element.
    for (const char* kind : { "directories", "audio-files", "image-files", "other-files", "text-files", "video-files" })
        appendText(document, action, QString::fromLatin1(kind), QString());
    actions.appendChild(action);

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_file).path()))
        return fail(QStringLiteral("its folder cannot be made"));
    QSaveFile out(m_file);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file intact. The 1 sets a one-space indent.
    if (!out.open(QIODevice::WriteOnly) || out.write(document.toByteArray(1)) < 0 || !out.commit())
        return fail(out.errorString());
    return true;
}

bool ThunarAction::fail(const QString& reason)
{
    // For example: "cannot change …/Thunar/uca.xml: its folder cannot be made".
    m_error = QStringLiteral("cannot change %1: %2").arg(m_file, reason);
    return false;
}
