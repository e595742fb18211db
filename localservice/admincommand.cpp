/*
 * Runs the administrator's commands against the service core's account store, checking input
 * first: an address pattern, the text limits and a non-empty password. Each command returns 0 on
 * success, 2 when input is refused before the store is touched, and 1 when hashing or the store
 * fails, the account is missing or already exists.
 */
#include "admincommand.h"

#include "store/passwordhash.h"
#include "store/servicecore.h"
#include "store/textlimit.h"

#include <QRegularExpression>

AdminCommand::AdminCommand(ServiceCore& core, QTextStream& out, QTextStream& err)
    : m_core(core)
    , m_out(out)
    , m_err(err)
{
}

// The store setters give only success or failure, so a missing account and a database error share
// this message and exit code 1.
int AdminCommand::report(bool ok, const QString& email, const QString& what)
{
    if (ok) {
        m_out << what << " set for " << email << Qt::endl;
        return 0;
    }
    m_err << "cannot set the " << what << ": no account " << email << " (or the database failed)" << Qt::endl;
    return 1;
}

int AdminCommand::addUser(const QString& email, const QByteArray& password)
{
    // Exactly one "@" with non-space, non-"@" characters on each side: "a@b" passes, "a@b@c" and
    // "a b@c" do not.
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    if (!address.match(email).hasMatch()) {
        m_err << "\"" << email << "\" is not an e-mail address" << Qt::endl;
        return 2;
    }
    if (refuseLong({ { &email, &TextLimit::accountAddress } }))
        return 2;
    if (password.isEmpty()) {
        m_err << "the password is empty" << Qt::endl;
        return 2;
    }
    const std::optional<QByteArray> hash = PasswordHash::create(password);
    if (!hash) {
        m_err << "the password could not be hashed" << Qt::endl;
        return 1;
    }
    // Failed leaves the switch for the shared storage message below.
    switch (m_core.accounts().add(email, *hash)) {
    case AccountStore::AddResult::Added:
        m_out << "account " << email << " added" << Qt::endl;
        return 0;
    case AccountStore::AddResult::Exists:
        m_err << "an account " << email << " already exists" << Qt::endl;
        return 1;
    case AccountStore::AddResult::Failed:
        break;
    }
    m_err << "the account could not be stored" << Qt::endl;
    return 1;
}

bool AdminCommand::refuseLong(std::initializer_list<std::pair<const QString*, const TextLimit*>> texts)
{
    // An empty problem text means every text fits its limit.
    const QString problem = TextLimit::firstProblem(texts);
    if (!problem.isEmpty())
        m_err << problem << Qt::endl;
    return !problem.isEmpty();
}

int AdminCommand::setNotice(const QString& email, const QString& text, const QString& url)
{
    if (refuseLong({ { &text, &TextLimit::noticeText }, { &url, &TextLimit::noticeAddress } }))
        return 2;
    return report(m_core.accounts().setNotice(email, text, url), email, QStringLiteral("notice"));
}

int AdminCommand::setVersion(const QString& email, const QString& version, const QString& message, const QString& url)
{
    if (refuseLong({ { &version, &TextLimit::version }, { &message, &TextLimit::versionMessage },
            { &url, &TextLimit::versionAddress } }))
        return 2;
    return report(m_core.accounts().setVersion(email, version, message, url), email, QStringLiteral("version notice"));
}

int AdminCommand::setTags(const QString& email, const QString& tags)
{
    if (refuseLong({ { &tags, &TextLimit::popularTags } }))
        return 2;
    return report(m_core.accounts().setTags(email, tags), email, QStringLiteral("popular tags"));
}

int AdminCommand::setKin(const QString& email, const QString& newList, const QString& popularList)
{
    // Both lists are parsed before either is judged, so one message covers a bad entry in either
    // list.
    const std::optional<QList<ProfileEntry>> fresh = parseKinList(newList);
    const std::optional<QList<ProfileEntry>> popular = parseKinList(popularList);
    if (!fresh || !popular) {
        m_err << "a list must look like \"name=address;name=address\"" << Qt::endl;
        return 2;
    }
    // Checks both lists joined, new entries first; the first text over its limit ends the command
    // with 2 before the store is called.
    for (const ProfileEntry& entry : *fresh + *popular) {
        if (refuseLong({ { &entry.name, &TextLimit::profileName }, { &entry.address, &TextLimit::profileAddress } }))
            return 2;
    }
    return report(m_core.accounts().setKin(email, *fresh, *popular), email, QStringLiteral("profile lists"));
}

std::optional<QList<ProfileEntry>> AdminCommand::parseKinList(const QString& text)
{
    QList<ProfileEntry> entries;
    // Empty pieces are skipped, so ";a=b;" gives one entry; only the first "=" splits, so "a=b=c"
    // gives name "a" and address "b=c".
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            return std::nullopt;
        ProfileEntry entry;
        entry.name = item.left(equals).trimmed();
        entry.address = item.mid(equals + 1).trimmed();
        entries.append(entry);
    }
    return entries;
}
