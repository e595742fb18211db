#pragma once

// The address book picker: every address of the user's vCard files (AddressBook) as a row with a
// check box, the contact's name and the address, a search box that narrows the rows, a button that
// adds a vCard file (remembered from then on), OK and Cancel. GUI thread only; modal.
#include "vcardreader.h"

#include <QDialog>

class QLineEdit;
class QTreeWidget;

class AddressBookDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddressBookDialog(QWidget* parent = nullptr);

    // Shows the contacts given (tests and the benchmark); the constructor shows AddressBook's.
    void showContacts(const QList<VCardReader::Contact>& contacts);
    // The addresses of the ticked rows, in row order.
    QStringList chosenAddresses() const;
    QTreeWidget* contactList() const { return m_list; }
    QLineEdit* searchBox() const { return m_search; }

private:
    void filter(const QString& text);
    void addFile();

    QLineEdit* m_search;
    QTreeWidget* m_list;
};
