#pragma once

#include "soap/soapanswer.h"

#include <QString>

#include <optional>

class ServiceCore;
class SoapRequest;
struct Account;
struct Folder;
struct Upload;

// The control messages of an upload: start, name check, batched small files, cancel, end, links.
class UploadOperations {
public:
    explicit UploadOperations(ServiceCore& core);

    SoapAnswer uploadStart(const Account& caller, const SoapRequest& request);
    SoapAnswer uploadCheckFileNames(const Account& caller, const SoapRequest& request);
    SoapAnswer uploadMultipleFiles(const Account& caller, const SoapRequest& request);
    SoapAnswer uploadCancel(const Account& caller, const SoapRequest& request);
    SoapAnswer uploadEnd(const Account& caller, const SoapRequest& request);
    SoapAnswer uploadLink(const Account& caller, const SoapRequest& request);

    // Why a document name is refused, or an empty text.
    static QString documentNameProblem(const QString& name);

private:
    // The caller's folder for writing, or the fault that refuses it.
    std::optional<SoapAnswer> folderProblem(const Account& caller, const std::optional<Folder>& folder);
    // The caller's open upload, or the fault that refuses it.
    std::optional<SoapAnswer> uploadProblem(const Account& caller, const std::optional<Upload>& upload);
    SoapAnswer storeFiles(const Upload& upload, const SoapRequest& request);

    ServiceCore& m_core;
};
