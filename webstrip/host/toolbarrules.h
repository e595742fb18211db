#pragma once

// The browser toolbar's rules that need no page and no agent: which buttons are shown, enabled and
// labelled for a sign-in state and the "labels" choice, the message button's text, the menus with
// their command numbers, and the menus built from the agent's folders, popular tags and quiz lists
// with the item numbers a choice comes back with. Pure functions of their inputs; any thread. Bad
// agent texts (XML that cannot be read) give empty lists, never an error.
#include <QList>
#include <QString>
#include <QStringList>

class ToolbarRules {
public:
    // The band's buttons and the commands of its menus, by their resource numbers.
    enum Command : int {
        ProductButton = 32794,
        SearchButton = 32773,
        MyVistrelButton = 32769,
        UploadButton = 32768,
        CaptureButton = 32792,
        WebButton = 32808,
        MediaButton = 32813,
        SocialKinButton = 32814, // also "My Social Kin" in its menu
        SignInButton = 32771,
        SignOutButton = 32789,
        MessageButton = 32770,
        // Menu 218, the product menu.
        GettingStarted = 32797,
        MyVistrelPage = 32798,
        ShowLabels = 32805,
        SignInCommand = 32795,
        SignOutCommand = 32796,
        // Menu 209 under "Sign in".
        SignInAs = 32774,
        // Menu 210, "Upload".
        EntireFolder = 32799,
        Photos = 32790,
        Videos = 32800,
        Files = 32778,
        // Menu 219, "Capture".
        Rectangle = 32782,
        RoundedRectangle = 32783,
        Ellipse = 32784,
        Triangle = 32785,
        Parallelogram = 32786,
        IrregularShape = 32787,
        // Menu 220, "Web".
        SaveLink = 32775,
        SaveSelection = 32776,
        SavePage = 32777,
        // Menu 221, "Media".
        RecordVoice = 32806,
        ShootVideo = 109,
        // Menu 208, the folders menu: the account's own page.
        MyVistrelSite = 32793,
    };

    enum Menu : int {
        ProductMenu = 218,
        FoldersMenu = 208,
        SignInMenu = 209,
        UploadMenu = 210,
        CaptureMenu = 219,
        WebMenu = 220,
        MediaMenu = 221,
        KinMenu = 222,
    };

    struct Button {
        int command = 0;
        QString label; // empty: the button shows its picture alone
        QString toolTip;
        bool enabled = true;
        bool visible = true;
        bool split = false; // a main part and a drop-down arrow
        bool operator==(const Button&) const = default;
    };

    // One entry of a menu: a command (number > 0), an item of the agent's lists (item > 0), a
    // separator, or a sub-menu holding entries of its own.
    struct Entry {
        enum class Kind { Command, Item, Separator, SubMenu };
        Kind kind = Kind::Command;
        QString label;
        int number = 0; // the command, or the item's number
        bool checkable = false;
        bool checked = false;
        QList<Entry> entries; // of a sub-menu
        bool operator==(const Entry&) const = default;
    };

    // What the folders and quiz menus were built from, to find what a chosen item stands for.
    struct AgentLists {
        QStringList folderUuids; // item i + 1 is folder i
        QStringList tags; // then the tags, in menu order
        QStringList popularAddresses; // quiz items 1 ... P
        QStringList newAddresses; // then P + 1 ...
    };
    // What a chosen item stands for.
    struct Choice {
        enum class Kind { None, Folder, Tag, Quiz };
        Kind kind = Kind::None;
        QString value; // the folder's identifier, the tag, or the quiz's address part
        bool operator==(const Choice&) const = default;
    };

    static constexpr int messageLabelLength = 25;
    static inline const QString searchHint = QStringLiteral("Search by tags...");

    // The band's buttons, in their order, for the state the agent reported.
    static QList<Button> buttons(bool signedIn, bool labelsOn, const QString& messageText);
    // The message button's text: the first 25 characters and "..." when longer.
    static QString messageLabel(const QString& text);

    // A fixed menu (218, 209, 210, 219, 220, 221); empty for a number that is none of them.
    static QList<Entry> menu(int menu, bool signedIn, bool labelsOn);
    // Menu 208 from the agent's folders XML and popular tags text; `lists` records its items.
    static QList<Entry> foldersMenu(const QString& foldersXml, const QString& popularTags, AgentLists& lists);
    // Menu 222 from the agent's profile lists (read only when signed in); `lists` records its items.
    static QList<Entry> kinMenu(bool signedIn, const QString& kinXml, AgentLists& lists);
    // The popular tags as the menu lists them: split at ",", trimmed, unique ignoring case, sorted.
    static QStringList popularTagList(const QString& popularTags);
    static Choice folderChoice(const AgentLists& lists, int item);
    static Choice kinChoice(const AgentLists& lists, int item);

    // The search box's text as it is searched for: the hint counts as nothing.
    static QString searchText(const QString& boxText);
    // The shape name a capture command hands to the agent; empty for "Rectangle" and non-shapes.
    static QString shapeOf(int command);
    static bool isShape(int command);
    // The commands whose agent call waits for the user (a picker, a question, the folder picker).
    static bool waitsForUser(int command);
};
