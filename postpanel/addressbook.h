#pragma once

// Where the user's e-mail addresses come from: the vCard files (*.vcf) of the contacts folder
// ($XDG_DATA_HOME/contacts) and every vCard file the user has picked once, remembered in the user's
// settings. GUI thread (the settings are the user's), except readContacts, which any thread may run.
// Only regular files are read (links to them included); a file that cannot be read adds nothing.
#include "core/vcardreader.h"

#include <QList>

#include <QString>
#include <QStringList>
#include <atomic>

class AddressBook {
public:
    static QString contactsFolder();
    // The contacts folder's vCard files by name, then the remembered files that still exist.
    static QStringList files();
    // The contacts of all files, in file order.
    static QList<VCardReader::Contact> contacts();
    // The contacts of `files`, in their order; any thread. Stops early, with what it has, once
    // `stop` is set.
    static QList<VCardReader::Contact> readContacts(const QStringList& files, const std::atomic_bool* stop = nullptr);
    // Remembers a file the user picked; false when the settings could not be written.
    static bool remember(const QString& path);
    static QStringList rememberedFiles();
};
