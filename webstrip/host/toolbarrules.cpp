/*
 * Builds the toolbar's button states and menus as plain values, and maps a chosen menu item back
 * to what it stands for. The fixed menus use Command numbers directly; the folders and kin menus
 * number their items from 1 and record, in AgentLists, the folder identifiers, tags and quiz
 * addresses in that same order, so folderChoice and kinChoice can turn an item number back into a
 * value. foldersMenu or kinMenu must therefore run before the matching choice, with the same lists
 * object. The shapes table ties each capture command to its menu label and to the shape name
 * handed on.
 */
#include "toolbarrules.h"

#include "core/folderlist.h"
#include "core/profilelists.h"
#include "core/uniquetextlist.h"

#include <algorithm>
#include <iterator>

namespace {

using Entry = ToolbarRules::Entry;

// The Entry helpers fill the aggregate in field order: kind, label, number, checkable, checked,
// sub-entries.
Entry command(int number, const QString& label) { return { Entry::Kind::Command, label, number, false, false, {} }; }

Entry checkable(int number, const QString& label, bool checked)
{
    return { Entry::Kind::Command, label, number, true, checked, {} };
}

Entry separator() { return { Entry::Kind::Separator, {}, 0, false, false, {} }; }

Entry subMenu(const QString& label, const QList<Entry>& entries)
{
    return { Entry::Kind::SubMenu, label, 0, false, false, entries };
}

Entry item(int number, const QString& label) { return { Entry::Kind::Item, label, number, false, false, {} }; }

struct Shape {
    int command;
    const char* label;
    const char* name;
};

// Table order is the Capture menu order; the empty name makes shapeOf give an empty name for
// Rectangle.
constexpr Shape shapes[] = {
    { ToolbarRules::Rectangle, "Rectangle", "" },
    { ToolbarRules::RoundedRectangle, "Rounded Rectangle", "RoundedRectangle" },
    { ToolbarRules::Ellipse, "Ellipse", "Ellipse" },
    { ToolbarRules::Triangle, "Triangle", "Triangle" },
    { ToolbarRules::Parallelogram, "Parallelogram", "Parallelogram" },
    { ToolbarRules::IrregularShape, "Irregular Shape", "Irregular" },
};

} // namespace

QString ToolbarRules::messageLabel(const QString& text)
{
    // Only text longer than 25 characters is cut: 30 characters give the first 25 plus three dots,
    // 28 in all; 25 or fewer stay as they are.
    return text.size() > messageLabelLength ? text.left(messageLabelLength) + QStringLiteral("...") : text;
}

QList<ToolbarRules::Button> ToolbarRules::buttons(bool signedIn, bool labelsOn, const QString& messageText)
{
    // The upload, capture, web and media buttons lose their texts when labels are off; the others
    // keep theirs.
    const auto label = [&](const char* text) { return signedIn && labelsOn ? QString::fromLatin1(text) : QString(); };
    // The message is shown only to a signed-in user.
    const QString message = signedIn ? messageText : QString();
    // Fields per button: command, label, tool tip, enabled, visible, split. Signed out, the
    // account button and the upload, capture, web and media buttons stay visible but disabled and
    // unlabelled, Sign in shows instead of Sign out, and the message button is hidden because its
    // text is empty.
    return {
        { ProductButton, {}, QStringLiteral("Vistrel"), true, true, false },
        { SearchButton, QStringLiteral("Go"), QStringLiteral("Search Vistrel"), true, true, false },
        { MyVistrelButton, signedIn ? QStringLiteral("My Vistrel") : QString(),
            QStringLiteral("Access your Vistrel account"), signedIn, true, true },
        { UploadButton, label("Upload"), QStringLiteral("Upload photos, videos and other files"), signedIn, true,
            true },
        { CaptureButton, label("Capture"), QStringLiteral("Capture custom screenshots from any website"), signedIn,
            true, true },
        { WebButton, label("Web"), {}, signedIn, true, true },
        { MediaButton, label("Media"), {}, signedIn, true, true },
        { SocialKinButton, QStringLiteral("Social Kin"),
            QStringLiteral("Match yourself with other likeminded people and their content"), true, true, true },
        { SignInButton, QStringLiteral("Sign in"), QStringLiteral("Sign in to your Vistrel account"), true, !signedIn,
            true },
        { SignOutButton, QStringLiteral("Sign out"), QStringLiteral("Sign out"), true, signedIn, false },
        { MessageButton, messageLabel(message), message, true, !message.isEmpty(), false },
    };
}

QList<ToolbarRules::Entry> ToolbarRules::menu(int menu, bool signedIn, bool labelsOn)
{
    switch (menu) {
    case ProductMenu: {
        QList<Entry> entries { command(GettingStarted, QStringLiteral("Getting Started")),
            command(MyVistrelPage, QStringLiteral("My Vistrel")),
            checkable(ShowLabels, QStringLiteral("Show Toolbar Buttons Text Labels"), labelsOn) };
        // The last entry follows the sign-in state, so the product menu always has four entries.
        entries.append(signedIn ? command(SignOutCommand, QStringLiteral("Sign out"))
                                : command(SignInCommand, QStringLiteral("Sign In")));
        return entries;
    }
    case SignInMenu:
        return { command(SignInAs, QStringLiteral("Sign in as...")) };
    case UploadMenu:
        return { command(EntireFolder, QStringLiteral("Entire Folder")), command(Photos, QStringLiteral("Photos")),
            command(Videos, QStringLiteral("Videos")), command(Files, QStringLiteral("Files")) };
    case CaptureMenu: {
        QList<Entry> entries;
        for (const Shape& shape : shapes)
            entries.append(command(shape.command, QString::fromLatin1(shape.label)));
        return entries;
    }
    case WebMenu:
        return { command(SaveLink, QStringLiteral("Save Link to Current Page")),
            command(SaveSelection, QStringLiteral("Save Selected Text & Images")),
            command(SavePage, QStringLiteral("Save Entire Web Page")) };
    case MediaMenu:
        return { command(RecordVoice, QStringLiteral("Record Voice")),
            command(ShootVideo, QStringLiteral("Shoot Video")) };
    default:
        return {};
    }
}

QStringList ToolbarRules::popularTagList(const QString& popularTags)
{
    UniqueTextList tags(true);
    for (const QString& piece : popularTags.split(QLatin1Char(',')))
        tags.add(piece);
    return tags.items();
}

QList<ToolbarRules::Entry> ToolbarRules::foldersMenu(
    const QString& foldersXml, const QString& popularTags, AgentLists& lists)
{
    lists.folderUuids.clear();
    lists.tags.clear();
    FolderList folders;
    // XML that cannot be read gives no folders rather than whatever was parsed.
    if (!folders.fromText(foldersXml))
        folders.items.clear();
    QList<Entry> own;
    QList<Entry> shared;
    QList<Entry> invited;
    for (const FolderRecord& folder : folders.items) {
        lists.folderUuids.append(folder.uuid);
        // Item numbers follow the XML order across all three groups, not the position inside each
        // sub-menu: an invited folder followed by an own folder gets 1 and 2.
        const Entry entry = item(int(lists.folderUuids.size()), folder.name);
        // A folder not marked mine counts as invited; one of the user's with a web address or any
        // members counts as shared.
        if (!folder.mine)
            invited.append(entry);
        else if (!folder.webAddress.isEmpty() || folder.memberCount > 0)
            shared.append(entry);
        else
            own.append(entry);
    }
    QList<Entry> entries;
    lists.tags = popularTagList(popularTags);
    if (!lists.tags.isEmpty()) {
        QList<Entry> tags;
        for (qsizetype j = 0; j < lists.tags.size(); ++j)
            tags.append(item(int(lists.folderUuids.size() + j + 1), lists.tags[j]));
        entries << subMenu(QStringLiteral("My Popular Tags"), tags) << separator();
    }
    // The three folder sub-menus are added even when they are empty.
    entries << subMenu(QStringLiteral("Private Folders"), own) << subMenu(QStringLiteral("Shared Folders"), shared)
            << subMenu(QStringLiteral("Folders I was invited to"), invited) << separator()
            << command(MyVistrelSite, QStringLiteral("My Vistrel"));
    return entries;
}

QList<ToolbarRules::Entry> ToolbarRules::kinMenu(bool signedIn, const QString& kinXml, AgentLists& lists)
{
    lists.popularAddresses.clear();
    lists.newAddresses.clear();
    QList<Entry> entries;
    ProfileLists kin;
    // When signed out or when the XML cannot be read, the menu holds only the separator and the
    // Social Kin command, and both address lists stay empty.
    if (signedIn && kin.fromText(kinXml)) {
        QList<Entry> popular;
        for (const ProfileEntry& entry : kin.popularEntries) {
            lists.popularAddresses.append(entry.address);
            popular.append(item(int(lists.popularAddresses.size()), entry.name));
        }
        QList<Entry> fresh;
        for (const ProfileEntry& entry : kin.newEntries) {
            lists.newAddresses.append(entry.address);
            // New quizzes continue after the popular ones: with 4 popular entries the first new
            // quiz is item 5, even though its sub-menu comes first.
            fresh.append(item(int(lists.popularAddresses.size() + lists.newAddresses.size()), entry.name));
        }
        if (!fresh.isEmpty())
            entries.append(subMenu(QStringLiteral("New Quizzes"), fresh));
        if (!popular.isEmpty())
            entries.append(subMenu(QStringLiteral("Popular Quizzes"), popular));
    }
    entries << separator() << command(SocialKinButton, QStringLiteral("My Social Kin"));
    return entries;
}

ToolbarRules::Choice ToolbarRules::folderChoice(const AgentLists& lists, int item)
{
    const qsizetype folders = lists.folderUuids.size();
    // Item 0, negative numbers and numbers past the last tag give a Choice of kind None.
    if (item >= 1 && item <= folders)
        return { Choice::Kind::Folder, lists.folderUuids[item - 1] };
    if (item > folders && item <= folders + lists.tags.size())
        return { Choice::Kind::Tag, lists.tags[item - folders - 1] };
    return {};
}

ToolbarRules::Choice ToolbarRules::kinChoice(const AgentLists& lists, int item)
{
    const qsizetype popular = lists.popularAddresses.size();
    if (item >= 1 && item <= popular)
        return { Choice::Kind::Quiz, lists.popularAddresses[item - 1] };
    if (item > popular && item <= popular + lists.newAddresses.size())
        return { Choice::Kind::Quiz, lists.newAddresses[item - popular - 1] };
    return {};
}

QString ToolbarRules::searchText(const QString& boxText)
{
    // The hint is compared ignoring case, so the hint typed in other capitals still searches for
    // nothing.
    return boxText.compare(searchHint, Qt::CaseInsensitive) == 0 ? QString() : boxText;
}

QString ToolbarRules::shapeOf(int command)
{
    for (const Shape& shape : shapes) {
        if (shape.command == command)
            return QString::fromLatin1(shape.name);
    }
    return {};
}

bool ToolbarRules::isShape(int command)
{
    // Membership comes from the same table as shapeOf, so Rectangle counts as a shape even though
    // its name is empty.
    return std::any_of(
        std::begin(shapes), std::end(shapes), [command](const Shape& s) { return s.command == command; });
}

bool ToolbarRules::waitsForUser(int command)
{
    // The upload commands and Shoot Video wait for the user; Record Voice and the capture shapes
    // do not.
    switch (command) {
    case EntireFolder:
    case Photos:
    case Videos:
    case Files:
    case ShootVideo:
        return true;
    default:
        return false;
    }
}
