#pragma once

#include "store/accountstore.h"

#include <QList>
#include <QString>
#include <QTextStream>

#include <initializer_list>
#include <optional>
#include <utility>

class ServiceCore;
class TextLimit;

// The administrator's commands: accounts and the per-account texts of the sign-in answer.
// Each returns the process exit code; confirmations go to `out`, problems to `err`.
class AdminCommand {
public:
    AdminCommand(ServiceCore& core, QTextStream& out, QTextStream& err);

    int addUser(const QString& email, const QByteArray& password);
    int setNotice(const QString& email, const QString& text, const QString& url);
    int setVersion(const QString& email, const QString& version, const QString& message, const QString& url);
    int setTags(const QString& email, const QString& tags);
    int setKin(const QString& email, const QString& newList, const QString& popularList);

    // "name=address;name=address" (an empty text is an empty list); nothing when an entry has no "=".
    static std::optional<QList<ProfileEntry>> parseKinList(const QString& text);

private:
    int report(bool ok, const QString& email, const QString& what);
    // Tells the first text longer than its limit; true when there is one.
    bool refuseLong(std::initializer_list<std::pair<const QString*, const TextLimit*>> texts);

    ServiceCore& m_core;
    QTextStream& m_out;
    QTextStream& m_err;
};
