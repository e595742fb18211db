#pragma once

// The upload list control's resource numbers: its dialogs, their controls, its menu and icons.
// Constants only: nothing is owned, any thread may read them, nothing can fail.
//
// Each number has one name here, and windows use the names. The numbers of user-visible texts are
// the keys of PostPanelStrings.

namespace PostPanelIds {

// The dialog templates the windows are made after.
namespace Dialog {
    enum Id : int {
        Control = 104,
        Folder = 105,
        ImageSettings = 109,
        Message = 110,
        WordSettings = 111,
        PopularTags = 112,
        AddressBook = 113,
    };
} // namespace Dialog

// The two buttons of a dialog: the one that accepts it and the one that closes it.
enum Button : int {
    OkButton = 1,
    CancelButton = 2,
};

// The icon resources.
namespace Icon {
    enum Id : int {
        PrivateFolder = 207,
        OthersFolder = 208,
        GroupFolder = 214,
        MembersLine = 215,
        WorldFolder = 218,
    };
} // namespace Icon

// The children of the control (dialog 104), which its rule table names.
namespace Control {
    enum Id : int {
        NewFolderButton = 205,
        HiddenCombo = 218,
        MembersLink = 220,
        FolderSettingsLink = 221,
        FolderCaption = 235,
        TabStrip = 242,
        MembersIcon = 251,
        FolderList = 260,
        NotifyBox = 261,
        IntroductionBox = 262,
    };
} // namespace Control

// The tab strip's context menu (menu 222) and its one command.
namespace TabMenu {
    enum Id : int {
        Menu = 222,
        RemoveFromUpload = 32768,
    };
} // namespace TabMenu

// The folder dialog (dialog 105), in create and members mode.
namespace Folder {
    enum Control : int {
        AddressBox = 204,
        SuggestLink = 219,
        PopularTagsLink = 218,
        NameBox = 225,
        DescriptionBox = 226,
        AddressCaption = 227,
        WebNameBox = 228,
        TagsBox = 229,
        DescriptionCaption = 244,
        WebAddressPrefix = 245,
        PrivateRadio = 252,
        FriendsRadio = 253,
        SharingGroup = 254,
        AddressBookLink = 255,
        AddressBookIcon = 256,
        WorldRadio = 258,
        NameCaption = 259,
        TagsCaption = 265,
        LinkSeparator = 272,
    };
} // namespace Folder

// The image settings dialog (dialog 109).
namespace ImageSettings {
    enum Control : int {
        OptimizeRadio = 245,
        KeepRadio = 246,
        PostcardRadio = 247,
        DontShowBox = 248,
    };
} // namespace ImageSettings

// The Word settings dialog (dialog 111).
namespace WordSettings {
    enum Control : int {
        DontShowBox = 248,
        KeepRadio = 262,
        ConvertRadio = 263,
        WordIcon = 264,
    };
} // namespace WordSettings

// The message window (dialog 110).
namespace Message {
    enum Control : int {
        Caption = 201,
        TextBox = 202,
    };
} // namespace Message

// The popular-tags picker (dialog 112).
namespace PopularTags {
    enum Control : int {
        TagList = 270,
        NewTagsBox = 271,
        ListCaption = 273,
        NewTagsCaption = 274,
    };
} // namespace PopularTags

// The address book picker (dialog 113): the contacts of the user's vCard files.
namespace AddressPicker {
    enum Control : int {
        SearchBox = 280,
        ContactList = 281,
        AddFileButton = 282,
    };
} // namespace AddressPicker

} // namespace PostPanelIds
