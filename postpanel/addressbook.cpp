/*
 * Lists the address book's vCard files and reads their contacts. The list is the contacts folder's
 * *.vcf files by name, then the remembered paths not already among them. Both kinds are checked to
 * be regular files each time files() runs. Remembered paths are stored as one compact JSON array
 * in a single setting of the root key; it is read back on every call and rewritten in full by
 * remember().
 */
#include "addressbook.h"

#include "core/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {

// The remembered files as a JSON array of paths: any character may occur in a path.
const QString rememberedValue = QStringLiteral("AddressBook_Files");

}

QString AddressBook::contactsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

QStringList AddressBook::rememberedFiles()
{
    // Text that is not a JSON array (unset, empty or damaged) gives an empty array, and so no
    // files; entries that are not strings are skipped.
    const QString text = SettingsStore::readSettingText(SettingsStore::rootKey(), rememberedValue);
    QStringList files;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        if (value.isString())
            files.append(value.toString());
    }
    return files;
}

// Stores the absolute path, so a later change of working directory cannot change what it names;
// whether the file exists is not checked. A path that is already remembered counts as success and
// nothing is written.
bool AddressBook::remember(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = rememberedFiles();
    if (files.contains(absolute))
        return true;
    files.append(absolute);
    const QByteArray text = QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact);
    return SettingsStore::writeSettingText(SettingsStore::rootKey(), rememberedValue, QString::fromUtf8(text));
}

QStringList AddressBook::files()
{
    const QDir folder(contactsFolder());
    QStringList files;
    // A link to a pipe or a device passes the listing's file filter: what a name leads to is checked.
    for (const QFileInfo& file : folder.entryInfoList({ QStringLiteral("*.vcf") }, QDir::Files, QDir::Name)) {
        if (VCardReader::isRegularFile(file.absoluteFilePath()))
            files.append(file.absoluteFilePath());
    }
    // Both lists hold absolute paths, so a remembered file inside the contacts folder appears
    // once. A remembered file that is gone is left out here but stays in the setting.
    for (const QString& file : rememberedFiles()) {
        if (!files.contains(file) && VCardReader::isRegularFile(file))
            files.append(file);
    }
    return files;
}

QList<VCardReader::Contact> AddressBook::contacts() { return readContacts(files()); }

// The stop flag is checked only between files, so a file being read is read to its end before the
// loop breaks.
QList<VCardReader::Contact> AddressBook::readContacts(const QStringList& files, const std::atomic_bool* stop)
{
    QList<VCardReader::Contact> contacts;
    for (const QString& file : files) {
        if (stop && stop->load())
            break;
        contacts += VCardReader::readFile(file);
    }
    return contacts;
}
