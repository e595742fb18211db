// The upload list's two long lists against a bare QListWidget filled with the same rows, in the same
// run: 2,000 folders from the agent's folders text to the folder list shown, and 5,000 contacts from
// their vCard files to the address book picker shown. The goal is at most twice the bare list.
#include "addressbook.h"
#include "addressbookdialog.h"
#include "core/folderlist.h"
#include "foldercollection.h"
#include "folderlistview.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int folderCount = 2000;
constexpr int contactCount = 5000;
constexpr int rounds = 7;

QString foldersText()
{
    FolderList list;
    for (int i = 0; i < folderCount; ++i) {
        FolderRecord folder;
        folder.name = QStringLiteral("Folder %1").arg(folderCount - i);
        folder.uuid = QStringLiteral("uuid-%1").arg(i);
        folder.mine = i % 5 != 0;
        folder.ownerEmail = folder.mine ? QString() : QStringLiteral("owner%1@example.org").arg(i);
        folder.memberCount = i % 3;
        folder.webAddress = i % 7 == 0 ? QStringLiteral("web%1").arg(i) : QString();
        list.items.append(folder);
    }
    return list.rootText();
}

// Five address book files of 1,000 contacts each in the contacts folder.
bool writeContacts()
{
    const QString folder = AddressBook::contactsFolder();
    if (!QDir().mkpath(folder))
        return false;
    for (int file = 0; file < 5; ++file) {
        QFile out(QStringLiteral("%1/book%2.vcf").arg(folder).arg(file));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        QTextStream stream(&out);
        for (int i = 0; i < contactCount / 5; ++i) {
            const int n = file * (contactCount / 5) + i;
            stream << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contact " << n << "\r\nEMAIL;TYPE=HOME:person" << n
                   << "@example.org\r\nEND:VCARD\r\n";
        }
    }
    return true;
}

// The median of `rounds` timings of `run`, in milliseconds.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Shows a window and waits until it is on the screen.
void showAndWait(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        QCoreApplication::processEvents();
}

void report(QTextStream& out, const char* what, double controlMs, double bareMs)
{
    out << what << ": " << controlMs << " ms, bare QListWidget " << bareMs << " ms, ratio " << controlMs / bareMs
        << " (goal <= 2)\n";
}

}

int main(int argc, char** argv)
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    if (!writeContacts()) {
        out << "cannot write the address book files\n";
        return 1;
    }
    const QString text = foldersText();

    const double folderList = medianMs([&] {
        FolderCollection folders;
        folders.load(text);
        FolderListView view;
        view.resize(400, 300);
        view.showFolders(folders);
        showAndWait(view);
    });
    const double bareFolders = medianMs([&] {
        FolderList list;
        list.fromText(text);
        QListWidget view;
        view.resize(400, 300);
        for (const FolderRecord& folder : list.items)
            view.addItem(folder.name + QLatin1Char('\t') + FolderCollection::sharingText(folder));
        view.sortItems();
        view.setCurrentRow(0);
        showAndWait(view);
    });
    report(out, "2,000 folders, text to list shown", folderList, bareFolders);

    const double picker = medianMs([&] {
        AddressBookDialog dialog;
        showAndWait(dialog);
        // The files are read on a thread of their own: the picker counts once its rows are there.
        QTest::qWaitFor([&] { return !dialog.isReading(); });
    });
    const double barePicker = medianMs([&] {
        QListWidget view;
        view.resize(480, 360);
        for (const VCardReader::Contact& contact : AddressBook::contacts()) {
            for (const QString& address : contact.emails) {
                auto* row = new QListWidgetItem(contact.name + QLatin1Char('\t') + address, &view);
                row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
                row->setCheckState(Qt::Unchecked);
            }
        }
        showAndWait(view);
    });
    report(out, "5,000 contacts, files to picker shown", picker, barePicker);
    return 0;
}
