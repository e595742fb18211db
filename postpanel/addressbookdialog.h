#pragma once

// The address book picker: every address of the user's vCard files (AddressBook) as a row with a
// check box, the contact's name and the address, a search box that narrows the rows, a button that
// adds a vCard file (remembered from then on), OK and Cancel. GUI thread only; modal. The files are
// read on a thread of their own, so the window answers while a large address book is read; a window
// that closes first leaves the reading to end on its own.
#include "core/vcardreader.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLineEdit;
class QTreeWidget;

class AddressBookDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddressBookDialog(QWidget* parent = nullptr);
    ~AddressBookDialog() override;

    // Shows the contacts given (tests and the benchmark); the constructor shows AddressBook's.
    void showContacts(const QList<VCardReader::Contact>& contacts);
    // Whether the address book's files are still being read.
    bool isReading() const { return bool(m_stop); }
    // The addresses of the ticked rows, in row order.
    QStringList chosenAddresses() const;
    QTreeWidget* contactList() const { return m_list; }
    QLineEdit* searchBox() const { return m_search; }

Q_SIGNALS:
    // The rows were filled (after a reading, or by showContacts).
    void contactsShown();

private:
    void readInBackground();
    void stopReading();
    void filter(const QString& text);
    void addFile();

    QLineEdit* m_search;
    QTreeWidget* m_list;
    // The stop flag of the reading under way; null when none is.
    std::shared_ptr<std::atomic_bool> m_stop;
};
