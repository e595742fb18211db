/*
 * Builds the address book picker and fills it from a worker thread. readInBackground lists the
 * files on the GUI thread and reads them on a QThread into a shared list. On the thread's finished
 * signal it shows the rows only if that reading's stop flag is still the current one. stopReading
 * raises and drops the flag, so a newer reading, a direct showContacts call or the dialog's
 * destruction makes an older result be discarded. Each address becomes one row with a check box in
 * the name column; filter hides rows and chosenAddresses reads the ticks.
 */
#include "addressbookdialog.h"

#include "addressbook.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace PostPanelIds;
using S = PostPanelStrings;

namespace {

enum Column : int { NameColumn = 0, AddressColumn = 1 };

}

AddressBookDialog::AddressBookDialog(QWidget* parent)
    : QDialog(parent)
    , m_search(ControlId::tag(new QLineEdit(this), AddressPicker::SearchBox))
    , m_list(ControlId::tag(new QTreeWidget(this), AddressPicker::ContactList))
{
    ControlId::tag(this, Dialog::AddressBook);
    setWindowTitle(S::text(S::AddressBookCaption));
    m_search->setPlaceholderText(S::text(S::SearchContacts));
    m_search->setClearButtonEnabled(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ S::text(S::ColumnName), S::text(S::ColumnAddress) });
    auto* buttons = new QDialogButtonBox(this);
    // Not auto-default, so it does not become the button that Enter presses.
    ControlId::tag(
        buttons->addButton(S::text(S::AddContactsFile), QDialogButtonBox::ActionRole), AddressPicker::AddFileButton)
        ->setAutoDefault(false);
    ControlId::tag(buttons->addButton(S::text(S::Ok), QDialogButtonBox::AcceptRole), OkButton);
    ControlId::tag(buttons->addButton(S::text(S::Cancel), QDialogButtonBox::RejectRole), CancelButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The ActionRole button emits neither accepted nor rejected, so its clicks are picked out by
    // role.
    connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton* button) {
        if (buttons->buttonRole(button) == QDialogButtonBox::ActionRole)
            addFile();
    });
    connect(m_search, &QLineEdit::textChanged, this, &AddressBookDialog::filter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(480, 360);
    // The list stays empty until the first reading finishes.
    readInBackground();
}

// Only raises the stop flag; the thread is not waited for and ends after its current file, with
// its result unused.
AddressBookDialog::~AddressBookDialog() { stopReading(); }

void AddressBookDialog::readInBackground()
{
    // Any earlier reading is cancelled first, so its late result cannot replace this one's rows.
    stopReading();
    m_list->clear();
    // The thread and the finished handler each hold the flag and the result list, so both outlive
    // the dialog if it closes first.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    auto contacts = std::make_shared<QList<VCardReader::Contact>>();
    QThread* reader = QThread::create(
        [files = AddressBook::files(), stop, contacts] { *contacts = AddressBook::readContacts(files, stop.get()); });
    // The thread deletes itself once finished; nothing else keeps a pointer to it.
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    connect(reader, &QThread::finished, this, [this, stop, contacts] {
        // A reading that was stopped or replaced finds m_stop null or newer, and its rows,
        // possibly partial, are dropped.
        if (stop == m_stop)
            showContacts(*contacts);
    });
    reader->start();
}

void AddressBookDialog::stopReading()
{
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
}

void AddressBookDialog::showContacts(const QList<VCardReader::Contact>& contacts)
{
    // Ends any reading under way, so isReading turns false and a result still on its way is
    // ignored.
    stopReading();
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const VCardReader::Contact& contact : contacts) {
        for (const QString& address : contact.emails) {
            // One row per address: a contact with two addresses gives two rows with the same name,
            // and one with none gives no row.
            auto* row = new QTreeWidgetItem({ contact.name, address });
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(NameColumn, Qt::Unchecked);
            rows.append(row);
        }
    }
    m_list->addTopLevelItems(rows);
    m_list->resizeColumnToContents(NameColumn);
    // Applies the search typed while reading, so the new rows obey it.
    filter(m_search->text());
    Q_EMIT contactsShown();
}

// Hidden rows count too: a ticked row that the search hides is still returned.
QStringList AddressBookDialog::chosenAddresses() const
{
    QStringList addresses;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->checkState(NameColumn) == Qt::Checked)
            addresses.append(item->text(AddressColumn));
    }
    return addresses;
}

// Blank or whitespace-only text shows every row. Otherwise a row stays when the trimmed text
// occurs, ignoring case, in its name or address, so 'ann' keeps 'Joanna'.
void AddressBookDialog::filter(const QString& text)
{
    const QString wanted = text.trimmed();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        const bool matches = wanted.isEmpty() || item->text(NameColumn).contains(wanted, Qt::CaseInsensitive)
            || item->text(AddressColumn).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!matches);
    }
}

// A cancelled file dialog gives an empty name and nothing changes. If the setting cannot be
// written, the reread list lacks the file unless it lies in the contacts folder.
void AddressBookDialog::addFile()
{
    const QString file = QFileDialog::getOpenFileName(
        this, S::text(S::AddressBookCaption), AddressBook::contactsFolder(), S::text(S::ContactFiles));
    if (file.isEmpty())
        return;
    AddressBook::remember(file);
    readInBackground();
}
