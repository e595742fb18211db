#pragma once

// The agent program's resource numbers: its dialogs, their controls, the tray menu's commands and
// the tray icons. Constants only: nothing is owned, any thread may read them, nothing can fail.
//
// Each number has one name here, and windows use the names. The numbers of user-visible texts are
// the keys of AgentStrings.

namespace AgentIds {

// The dialog templates the windows are made after.
namespace Dialog {
    enum Id : int {
        Main = 102,
        SignIn = 104,
        Progress = 106,
        NewVersion = 116,
        Tip = 133,
        Slideshow = 141,
        Upload = 228,
    };
} // namespace Dialog

// The tray icon's menu.
inline constexpr int trayMenu = 206;

// The two buttons every dialog has: the one that accepts it and the one that closes it (the
// close box and Escape count as the second).
enum Button : int {
    OkButton = 1,
    CancelButton = 2,
};

// Commands of the tray menu; the welcome page's links of the same name send the same numbers.
namespace Menu {
    enum Command : int {
        ExitAlias = 32768,
        Exit = 32769,
        SignIn = 32770,
        SignOut = 32771,
        SignInAs = 32772,
        MyVistrel = 32773,
        Open = 32774,
        UploadFiles = 32775,
        UploadPhotos = 32777,
        ScreenCapture = 32778,
        GrabTheWeb = 32782,
        DownloadNewVersion = 32783,
        RunAtStart = 32785,
        ShootVideo = 32787,
        RecordVoice = 32788,
        ShootAVideo = 32789,
    };
} // namespace Menu

// The main window's welcome page. A click on a link, picture or button sends the control's own
// number as a command, apart from the tool links, which carry menu commands.
namespace Welcome {
    enum Control : int {
        SignIn = 201,
        AlreadyHaveAccount = 202,
        JoinNow = 203,
        NoAccount = 204,
        ErrorText = 207,
        ErrorLabel = 208,
        VersionText = 220,
        LogoPicture = 225,
        SelectOption = 227,
        WebMorselLink = 228,
        WelcomeHeading = 229,
        NoticeLine = 230,
        ToolbarLink = 231,
        FileLink = 232,
        UploadPhotosPicture = 233,
        UploadFilesPicture = 234,
        GrabTheWebPicture = 235,
        ShootVideoPicture = 236,
        ScreenCapturePicture = 238,
        FamiliarHeading = 239,
        LearnHeading = 240,
        WebMorselLead = 241,
        FileLead = 242,
        Separator = 243,
        ScreenCaptureLink = 245,
        UploaderLead = 246,
        WelcomePicture = 247,
        ScreenCaptureLead = 248,
        UploaderLink = 249,
        VoiceLead = 250,
        MyVistrelPicture = 251,
        VoiceLink = 252,
        VideoLead = 253,
        VideoLink = 254,
        FoldersLead = 255,
        SocialKinPicture = 256,
        RecordVoicePicture = 257,
    };
} // namespace Welcome

// The sign-in dialog; "Sign in" is its OkButton.
namespace SignInForm {
    enum Control : int {
        EmailBox = 208,
        PasswordBox = 209,
        AutoSignIn = 210,
        ForgotPassword = 215,
        NoAccount = 216,
        ErrorText = 217,
    };
} // namespace SignInForm

// The new-version offer.
namespace NewVersion {
    enum Control : int {
        Message = 210,
        Yes = 212,
        No = 213,
        RemindAfter = 214,
    };
} // namespace NewVersion

// A one-off tip.
namespace Tip {
    enum Control : int {
        Text = 203,
        DontShowAgain = 204,
        Title = 205,
    };
} // namespace Tip

// The slideshow offer; "Yes" is its OkButton and "No" its CancelButton.
namespace Slideshow {
    enum Control : int {
        Question = 1000,
        Picture = 1001,
    };
} // namespace Slideshow

// The progress window of one upload job; Cancel turns into Close when the job has ended.
namespace Progress {
    enum Control : int {
        ProgressBar = 203,
        StatusLine = 204,
        ByteCounts = 205,
        AutoClose = 206,
        FolderLink = 217,
        ClickText = 218,
        ItemList = 219,
        VisitText = 220,
        Thumbnail = 241,
        ContinueMinimized = 242,
        Picture = 252,
    };
} // namespace Progress

// The upload window of one grab job; "Upload Now" is its OkButton.
namespace Upload {
    enum Control : int {
        ShareControl = 225,
        StatusText = 226,
        ProgressBar = 227,
        Separator = 231,
        ImageSettings = 232,
        TagAll = 233,
        ItemsNotAddedMessage = 234, // the message naming items the control could not take
    };
} // namespace Upload

// The tray icon's pictures, one for each state of the session it shows.
namespace Tray {
    enum Icon : int {
        NewVersion = 217,
        SignedIn = 218,
        SignedOut = 219,
        ConnectionError = 220,
    };
} // namespace Tray

} // namespace AgentIds
