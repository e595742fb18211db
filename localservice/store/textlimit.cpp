/*
 * Keeps each field's length limit together with the field's name for messages. problem checks one
 * text, and firstProblem walks several text and limit pairs in order. listProblem checks each item
 * of a list and then their summed length.
 */
#include "store/textlimit.h"

namespace {

constexpr qsizetype nameLength = 255;
constexpr qsizetype addressLength = 254; // the longest e-mail address that can be delivered
constexpr qsizetype webAddressLength = 8 * 1024;
constexpr qsizetype tagsLength = 8 * 1024;
constexpr qsizetype descriptionLength = 32 * 1024;
constexpr qsizetype messageLength = 4 * 1024;

} // namespace

const TextLimit TextLimit::folderName { "the folder name", nameLength };
const TextLimit TextLimit::folderDescription { "the folder description", descriptionLength };
const TextLimit TextLimit::webName { "the folder's web name", nameLength };
const TextLimit TextLimit::folderTags { "the folder's tags", tagsLength };
const TextLimit TextLimit::memberAddress { "a member's e-mail address", addressLength };
// Example: 65,536 characters summed over all member addresses.
const TextLimit TextLimit::memberList { "the member list", 64 * 1024 };
const TextLimit TextLimit::documentName { "the document name", nameLength };
const TextLimit TextLimit::fileName { "the file name", nameLength };
const TextLimit TextLimit::documentDescription { "the document description", descriptionLength };
const TextLimit TextLimit::documentTags { "the document's tags", tagsLength };
const TextLimit TextLimit::sourceAddress { "the document's source address", webAddressLength };
const TextLimit TextLimit::accountAddress { "the account's e-mail address", addressLength };
const TextLimit TextLimit::noticeText { "the notice text", messageLength };
const TextLimit TextLimit::noticeAddress { "the notice address", webAddressLength };
const TextLimit TextLimit::version { "the version", 64 };
const TextLimit TextLimit::versionMessage { "the version message", messageLength };
const TextLimit TextLimit::versionAddress { "the version address", webAddressLength };
const TextLimit TextLimit::popularTags { "the popular tags", tagsLength };
const TextLimit TextLimit::profileName { "a profile list name", nameLength };
const TextLimit TextLimit::profileAddress { "a profile list address", webAddressLength };

QString TextLimit::problem(const QString& text) const
{
    // Lengths count QString characters, which are UTF-16 code units, so a character outside the
    // basic plane uses two of a field's 255.
    if (text.size() <= m_maxLength)
        return {};
    // Example: folderName with a 300-character text gives "the folder name is longer than 255
    // characters".
    return QStringLiteral("%1 is longer than %2 characters").arg(QLatin1StringView(m_field)).arg(m_maxLength);
}

QString TextLimit::firstProblem(std::initializer_list<std::pair<const QString*, const TextLimit*>> texts)
{
    // Stops at the first text over its limit; the texts after it are not checked.
    for (const auto& [text, limit] : texts) {
        QString tooLong = limit->problem(*text);
        if (!tooLong.isEmpty())
            return tooLong;
    }
    return {};
}

QString TextLimit::listProblem(const QStringList& texts, const TextLimit& total) const
{
    // Each item is held against this limit first, and only when all fit is their plain sum,
    // without separators, held against total. Example: memberAddress with memberList refuses any
    // address over 254 characters. It also refuses 300 addresses of 250 characters, which total
    // 75,000 against 65,536.
    qsizetype length = 0;
    for (const QString& text : texts) {
        const QString itemProblem = problem(text);
        if (!itemProblem.isEmpty())
            return itemProblem;
        length += text.size();
    }
    if (length <= total.m_maxLength)
        return {};
    return QStringLiteral("%1 is longer than %2 characters in all")
        .arg(QLatin1StringView(total.m_field))
        .arg(total.m_maxLength);
}
