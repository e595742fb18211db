/*
 * Builds the process-wide table of known browsers once and picks the row that matches a command's
 * program names. row fills one entry and derives its service name from the program name.
 * buildTable lists the rows in lookup order, then adjusts some of them by position or identifier.
 * table caches the result, and forProgramNames scans it and falls back to the first row.
 */
#include "ui/knownbrowser.h"

namespace {

KnownBrowser row(quint32 identifier, const QString& program, const QString& windowClass, KnownBrowser::OpenWay way)
{
    KnownBrowser browser;
    browser.identifier = identifier;
    browser.programFileName = program;
    // The text before the first dot, in lower case. "iexplore" stays "iexplore", and
    // "google-chrome" has no dot, so all of it is kept.
    browser.serviceName = program.section(QLatin1Char('.'), 0, 0).toLower();
    browser.windowClassName = windowClass;
    browser.way = way;
    return browser;
}

QList<KnownBrowser> buildTable()
{
    using Way = KnownBrowser::OpenWay;
    // Mozilla-family browsers name their browser windows "Navigator" in WM_CLASS.
    const QString mozillaWindow = QStringLiteral("Navigator");
    QList<KnownBrowser> table {
        row(1, QStringLiteral("iexplore"), QStringLiteral("IEFrame"), Way::Automation),
        row(4, QStringLiteral("netscp"), mozillaWindow, Way::RemoteCommand),
        row(5, QStringLiteral("mozilla"), mozillaWindow, Way::RemoteCommand),
        row(6, QStringLiteral("firefox"), mozillaWindow, Way::RemoteCommand),
        row(2, QStringLiteral("myie"), QStringLiteral("IEFrame"), Way::Automation),
        row(3, QStringLiteral("avant"), QStringLiteral("TfrmAvantBrowser"), Way::Automation),
        row(7, QStringLiteral("chromium"), QStringLiteral("chromium"), Way::RemoteCommand),
        row(8, QStringLiteral("google-chrome"), QStringLiteral("google-chrome"), Way::RemoteCommand),
        row(9, QStringLiteral("firefox-esr"), mozillaWindow, Way::RemoteCommand),
    };
    // Index 1 is the "netscp" row (identifier 4), because the list runs in lookup order, not
    // identifier order. Reordering the rows would move this name to another browser.
    table[1].serviceName = QStringLiteral("Netscape6");
    for (KnownBrowser& browser : table) {
        // Matched by identifier rather than position, so the "myie" and "avant" rows keep these
        // flags cleared wherever they sit in the list.
        if (browser.identifier == 2 || browser.identifier == 3) {
            browser.placeWindow = false;
            browser.furtherFlag = false;
        }
    }
    return table;
}

} // namespace

const QList<KnownBrowser>& KnownBrowser::table()
{
    // A function-local static is built on the first call only, and C++ makes that first
    // initialisation thread-safe.
    static const QList<KnownBrowser> browsers = buildTable();
    return browsers;
}

KnownBrowser KnownBrowser::forProgramNames(const QStringList& programNames)
{
    for (const KnownBrowser& browser : table()) {
        if (programNames.contains(browser.programFileName))
            return browser;
    }
    // The "iexplore" row. The table always has nine rows, so constFirst never sees an empty list.
    return table().constFirst();
}
