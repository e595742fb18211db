#pragma once

// Where the user's e-mail addresses come from: the vCard files (*.vcf) of the contacts folder
// ($XDG_DATA_HOME/contacts) and every vCard file the user has picked once, remembered in the user's
// settings. GUI thread (the settings are the user's). A file that cannot be read adds nothing.
#include "vcardreader.h"

#include <QList>
#include <QString>
#include <QStringList>

class AddressBook {
public:
    static QString contactsFolder();
    // The contacts folder's vCard files by name, then the remembered files that still exist.
    static QStringList files();
    // The contacts of all files, in file order.
    static QList<VCardReader::Contact> contacts();
    // Remembers a file the user picked; false when the settings could not be written.
    static bool remember(const QString& path);
    static QStringList rememberedFiles();
};
