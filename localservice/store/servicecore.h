#pragma once

#include "store/accountstore.h"
#include "store/documentstore.h"
#include "store/folderstore.h"
#include "store/servicedatabase.h"
#include "store/tokenstore.h"
#include "store/uploadarea.h"

#include <QString>

struct ServiceOptions {
    QString dataDir;
    qint64 tokenLifetimeMs = 24LL * 60 * 60 * 1000;
    // Largest request body of any end point, and largest inflated upload.
    qsizetype bodyLimit = 64 * 1024 * 1024;
};

// Everything the service keeps: the database and the upload files, all under the data folder.
class ServiceCore {
public:
    explicit ServiceCore(const ServiceOptions& options);

    bool open(QString* error);

    const ServiceOptions& options() const { return m_options; }
    AccountStore& accounts() { return m_accounts; }
    TokenStore& tokens() { return m_tokens; }
    FolderStore& folders() { return m_folders; }
    DocumentStore& documents() { return m_documents; }
    UploadArea& uploadArea() { return m_uploadArea; }

private:
    ServiceOptions m_options;
    ServiceDatabase m_db;
    AccountStore m_accounts;
    TokenStore m_tokens;
    FolderStore m_folders;
    DocumentStore m_documents;
    UploadArea m_uploadArea;
};
