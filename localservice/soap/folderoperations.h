#pragma once

#include "soap/soapanswer.h"

#include <QStringList>

class ServiceCore;
class SoapRequest;
struct Account;

// GetMembers, SetMembers and CreateNewFolder.
class FolderOperations {
public:
    explicit FolderOperations(ServiceCore& core);

    SoapAnswer getMembers(const Account& caller, const SoapRequest& request);
    SoapAnswer setMembers(const Account& caller, const SoapRequest& request);
    SoapAnswer createNewFolder(const Account& caller, const SoapRequest& request);

    // Trimmed, non-empty, case-insensitively unique addresses in their first order, never the owner.
    static QStringList cleanMembers(const QStringList& addresses, const QString& ownerEmail);

private:
    ServiceCore& m_core;
};
