#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The longest text the service stores in each field, all in this one place. A longer text is refused
// with a fault naming the field and its limit, never cut: what is stored must also fit the answers
// that carry it (every member's sign-in lists each shared folder's name, description and tags).
// Plain values; no thread concerns.
class TextLimit {
public:
    constexpr TextLimit(const char* field, qsizetype maxLength)
        : m_field(field)
        , m_maxLength(maxLength)
    {
    }

    qsizetype maxLength() const { return m_maxLength; }
    // Why `text` cannot be stored, or an empty text.
    QString problem(const QString& text) const;
    // The first problem of any of `texts`, and of all of them together against `total`.
    QString listProblem(const QStringList& texts, const TextLimit& total) const;
    // The problem of the first text that is longer than its limit, or an empty text.
    static QString firstProblem(std::initializer_list<std::pair<const QString*, const TextLimit*>> texts);

    static const TextLimit folderName;
    static const TextLimit folderDescription;
    static const TextLimit webName;
    static const TextLimit folderTags;
    static const TextLimit memberAddress;
    static const TextLimit memberList;
    static const TextLimit documentName;
    static const TextLimit fileName;
    static const TextLimit documentDescription;
    static const TextLimit documentTags;
    static const TextLimit sourceAddress;
    static const TextLimit accountAddress;
    static const TextLimit noticeText;
    static const TextLimit noticeAddress;
    static const TextLimit version;
    static const TextLimit versionMessage;
    static const TextLimit versionAddress;
    static const TextLimit popularTags;
    static const TextLimit profileName;
    static const TextLimit profileAddress;

private:
    const char* m_field;
    qsizetype m_maxLength;
};
