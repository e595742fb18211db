/*
 * Holds the fixed table of operation names and their parameters, and checks a parsed request
 * against it. Parameters are matched by position: each must carry the expected name. Array
 * parameters must arrive as href references, and text parameters must not. The table is built
 * once, on first use, and never changed afterwards, so pointers into it stay valid.
 */
#include "soap/operationcatalog.h"

#include "soap/soaprequest.h"

#include <QHash>

namespace {

using Parameter = OperationCatalog::Parameter;
using Kind = OperationCatalog::Kind;

// Helpers that keep the table readable: text gives a Text parameter, array gives an Array one.
Parameter text(const char* name) { return { QString::fromLatin1(name), Kind::Text }; }
Parameter array(const char* name) { return { QString::fromLatin1(name), Kind::Array }; }

const QHash<QString, QList<Parameter>>& catalog()
{
    // A function-local static, built on the first call to catalog and shared by every later
    // lookup.
    static const QHash<QString, QList<Parameter>> operations {
        { QStringLiteral("Login"),
            { text("UserID"), text("Password"), text("ClientVersion"), text("FoldersChangeTime"),
                text("LastMessagesTime"), text("ExtraInfo") } },
        { QStringLiteral("GetMembers"), { text("Token"), text("FolderUUID"), text("ExtraInfo") } },
        { QStringLiteral("SetMembers"), { text("Token"), text("FolderUUID"), array("Members"), text("ExtraInfo") } },
        { QStringLiteral("CreateNewFolder"),
            { text("Token"), text("Name"), text("Description"), text("FolderURL"), text("FolderInfo"),
                text("ExtraInfo") } },
        { QStringLiteral("UploadStart"),
            { text("Token"), text("DocName"), text("FileName"), text("FolderUUID"), text("DocSize"),
                text("ExtraInfo") } },
        { QStringLiteral("UploadCheckFileNames"),
            { text("Token"), array("FileNames"), text("FolderUUID"), text("ExtraInfo") } },
        { QStringLiteral("UploadMultipleFiles"),
            { text("Token"), text("UploadID"), array("FileNames"), array("FileSizes"), text("FileData"),
                text("Compressed"), text("ExtraInfo") } },
        { QStringLiteral("UploadCancel"), { text("Token"), text("UploadID"), text("ExtraInfo") } },
        { QStringLiteral("UploadEnd"), { text("Token"), text("UploadID"), text("DocInfo"), text("ExtraInfo") } },
        { QStringLiteral("UploadLink"), { text("Token"), text("LinkInfo"), text("FolderUUID"), text("ExtraInfo") } },
    };
    return operations;
}

} // namespace

bool OperationCatalog::isKnown(const QString& operation) { return parametersOf(operation) != nullptr; }

const QList<Parameter>* OperationCatalog::parametersOf(const QString& operation)
{
    const auto it = catalog().constFind(operation);
    // Returns a pointer into the static table, or null when the name is not an operation.
    return it == catalog().cend() ? nullptr : &it.value();
}

QString OperationCatalog::problem(const SoapRequest& request)
{
    const QString& operation = request.operation();
    const QList<Parameter>* expected = parametersOf(operation);
    if (!expected)
        return QStringLiteral("unknown operation %1").arg(operation);
    const QList<SoapParameter>& given = request.parameters();
    // Walks the expected list, and the first mismatch ends the check. For example, GetMembers sent
    // as Token, ExtraInfo fails at i = 1 with "parameter 2 must be FolderUUID, not ExtraInfo".
    for (qsizetype i = 0; i < expected->size(); ++i) {
        const Parameter& want = expected->at(i);
        // Running out of given parameters reports the first missing one by name; GetMembers with
        // only Token and FolderUUID reports ExtraInfo missing.
        if (i >= given.size())
            return QStringLiteral("%1: the parameter %2 is missing").arg(operation, want.name);
        if (given[i].name != want.name) {
            return QStringLiteral("%1: parameter %2 must be %3, not %4")
                .arg(operation, QString::number(i + 1), want.name, given[i].name);
        }
        // isReference marks a parameter sent as href, which is how arrays arrive. SetMembers with
        // Members sent as plain text fails here.
        if (given[i].isReference != (want.kind == Kind::Array)) {
            return want.kind == Kind::Array
                ? QStringLiteral("%1: the parameter %2 must refer to an array").arg(operation, want.name)
                : QStringLiteral("%1: the parameter %2 must not be a reference").arg(operation, want.name);
        }
    }
    // Extras are reported only after every expected parameter matched, naming the first one beyond
    // the list.
    if (given.size() > expected->size())
        return QStringLiteral("%1: unexpected parameter %2").arg(operation, given[expected->size()].name);
    return {};
}
