/*
 * Builds the welcome page out of labels, links, pictures and buttons. Each one is registered under
 * an identifier through addControl(). refresh() shows the signed-out or signed-in set from the
 * session, and updateError() shows the session's last error. Clicks on links, pictures and buttons
 * come out as command() with an identifier, for the owner to act on. Every control must be built
 * before refresh() or updateError() looks it up.
 */
#include "windows/welcomepage.h"

#include "service/agentstrings.h"
#include "service/sessionstate.h"
#include "ui/controlid.h"
#include "ui/linklabel.h"
#include "ui/palette.h"
#include "windows/windowpictures.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace AgentIds::Welcome;
namespace Menu = AgentIds::Menu;

// Shown only while signed in; the toolbar link joins them when it is offered.
constexpr int signedInControls[] = { SelectOption, UploaderLead, UploaderLink, VoiceLead, VoiceLink, VideoLead,
    VideoLink, FoldersLead, Separator, LearnHeading, FamiliarHeading, WebMorselLink, WebMorselLead, FileLead, FileLink,
    ScreenCaptureLead, ScreenCaptureLink, UploadPhotosPicture, UploadFilesPicture, GrabTheWebPicture, ShootVideoPicture,
    ScreenCapturePicture, MyVistrelPicture, SocialKinPicture, RecordVoicePicture, Menu::GrabTheWeb, Menu::UploadFiles,
    Menu::UploadPhotos, Menu::ShootVideo, Menu::ScreenCapture, Menu::SignOut, Menu::RecordVoice };
// Shown only while signed out.
constexpr int signedOutControls[] = { NoAccount, JoinNow, WelcomePicture, AlreadyHaveAccount, SignIn, WelcomeHeading };

// A picture identifier, the picture's resource name, a link identifier, and the link's text.
struct Tool {
    int picture;
    const char* pictureName;
    int link;
    const char* text;
};

// Each tool: its picture and its link, both starting the same thing.
constexpr Tool tools[] = {
    { GrabTheWebPicture, "grabweb", Menu::GrabTheWeb, "Grab the Web" },
    { UploadFilesPicture, "uploadfiles", Menu::UploadFiles, "Upload Files" },
    { UploadPhotosPicture, "uploadphotos", Menu::UploadPhotos, "Upload Photos" },
    { ShootVideoPicture, "shootvideo", Menu::ShootVideo, "Shoot Video" },
    { RecordVoicePicture, "recordvoice", Menu::RecordVoice, "Record Voice" },
    { ScreenCapturePicture, "screencapture", Menu::ScreenCapture, "Screen Capture" },
};

// The lead text's identifier and words, followed by the link's identifier and words.
struct HelpLine {
    int text;
    const char* lead;
    int link;
    const char* linkText;
};

// "Learn how to..." lines: a lead-in and the help page's link.
constexpr HelpLine helpLines[] = {
    { WebMorselLead, "grab a", WebMorselLink, "web morsel" },
    { FileLead, "upload a", FileLink, "file" },
    { ScreenCaptureLead, "make a", ScreenCaptureLink, "screen capture" },
    { VoiceLead, "record a", VoiceLink, "voice message" },
    { VideoLead, "shoot a", VideoLink, "video" },
    { UploaderLead, "get to know the", UploaderLink, "Uploader" },
};

}

WelcomePage::WelcomePage(SessionState& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    // Without auto-fill the white Window colour would not be painted behind the page.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::white());
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 10);
    layout->addLayout(buildSignedOutArea());
    layout->addLayout(buildSignedInArea());
    // The stretch pushes the error line and footer to the bottom, whichever area is visible.
    layout->addStretch();
    layout->addLayout(buildErrorLine());
    layout->addLayout(buildFooter());
    setMinimumSize(560, 420);

    // Runs after every area is built, since refresh() and updateError() look up controls by
    // identifier. Passing false keeps "Sign in" enabled.
    refresh(false);
    updateError();
}

void WelcomePage::refresh(bool signingIn)
{
    const bool signedIn = m_session.isSignedIn();
    for (int id : signedInControls)
        control(id)->setHidden(!signedIn);
    // The toolbar link needs both a signed-in session and an offer made through
    // setToolbarOffered().
    control(ToolbarLink)->setHidden(!(signedIn && m_toolbarOffered));
    for (int id : signedOutControls)
        control(id)->setHidden(signedIn);
    // Disables "Sign in" while a sign-in is under way, so it cannot be started twice.
    control(SignIn)->setEnabled(!signingIn);
}

void WelcomePage::updateError()
{
    const SessionState::ErrorKind kind = m_session.errorKind();
    const bool failed = kind != SessionState::NoError;
    auto* text = static_cast<QLineEdit*>(control(ErrorText));
    // The service's own word for a refused sign-in is no text for the user.
    const QString shown = kind == SessionState::AccessDenied ? AgentStrings::text(AgentStrings::WrongEmailOrPassword)
                                                             : m_session.errorMessage();
    text->setText(failed ? shown : QString());
    // Moves the view back to the start of the text, so a long message shows its beginning.
    text->setCursorPosition(0);
    text->setHidden(!failed);
    control(ErrorLabel)->setHidden(!failed);
}

// An empty text keeps the link's earlier wording. The link still shows only while signed in.
void WelcomePage::setToolbarOffered(bool offered, const QString& text)
{
    m_toolbarOffered = offered;
    if (!text.isEmpty())
        static_cast<LinkLabel*>(control(ToolbarLink))->setText(text);
    control(ToolbarLink)->setHidden(!(offered && m_session.isSignedIn()));
}

QLayout* WelcomePage::buildSignedOutArea()
{
    auto* heading = addText(WelcomeHeading, QStringLiteral("Welcome to Vistrel!"), true);
    heading->setColor(Palette::headingBlue());
    QFont large = heading->font();
    // 1.5 times the label's own point size; a 10 pt font becomes 15 pt.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    heading->setFont(large);

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(12);
    choices->addWidget(addText(AlreadyHaveAccount, QStringLiteral("Already have an account?"), true), 0, 0);
    choices->addWidget(addButton(SignIn, QStringLiteral("Sign in")), 0, 1);
    choices->addWidget(addText(NoAccount, QStringLiteral("Don't have an account?"), true), 1, 0);
    choices->addWidget(addButton(JoinNow, QStringLiteral("Join Now!")), 1, 1);
    // The stretch sits in an empty third column, so the texts and buttons keep their natural width
    // on the left.
    choices->setColumnStretch(2, 1);

    // Spacing rather than spacers: while signed in, every control here is hidden and the area
    // must take no room at all.
    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(heading);
    column->addLayout(choices);

    auto* area = new QHBoxLayout;
    area->setSpacing(16);
    // Clicking the welcome picture reports the MyVistrel command.
    area->addWidget(addPicture(WelcomePicture, QStringLiteral("welcome"), Menu::MyVistrel));
    area->addLayout(column, 1);
    return area;
}

QLayout* WelcomePage::buildSignedInArea()
{
    auto* top = new QHBoxLayout;
    top->addWidget(addText(SelectOption, QStringLiteral("Select one of the options below:")), 1);
    top->addWidget(addLink(Menu::SignOut, QStringLiteral("Sign out")));

    auto* separator = addControl(Separator, new QFrame);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* columns = new QHBoxLayout;
    columns->addLayout(buildToolList(), 1);
    columns->addWidget(separator);
    columns->addLayout(buildHelpList(), 1);

    // Added visible here, then hidden by refresh() unless the session is signed in and the link
    // was offered.
    auto* toolbar = addLink(ToolbarLink, QStringLiteral("Get the Vistrel Toolbar for Firefox!"));
    toolbar->setColor(Palette::linkRed());

    auto* area = new QVBoxLayout;
    area->setSpacing(12);
    area->addLayout(top);
    area->addLayout(columns);
    area->addWidget(toolbar);
    return area;
}

QGridLayout* WelcomePage::buildToolList()
{
    auto* list = new QGridLayout;
    // The heading spans both the picture column and the link column.
    list->addWidget(addText(FamiliarHeading, QStringLiteral("Already familiar with Vistrel?"), true), 0, 0, 1, 2);
    int row = 1;
    for (const Tool& tool : tools) {
        // A picture click reports the picture's own identifier, while the link beside it reports
        // the menu command's identifier.
        list->addWidget(addPicture(tool.picture, QLatin1String(tool.pictureName), tool.picture), row, 0);
        list->addWidget(addLink(tool.link, QLatin1String(tool.text)), row, 1);
        ++row;
    }
    // Only the link column takes extra width, so the pictures keep their size.
    list->setColumnStretch(1, 1);
    return list;
}

QLayout* WelcomePage::buildHelpList()
{
    auto* list = new QVBoxLayout;
    list->addWidget(addText(LearnHeading, QStringLiteral("Learn how to..."), true));
    for (const HelpLine& line : helpLines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(addText(line.text, QLatin1String(line.lead)));
        row->addWidget(addLink(line.link, QLatin1String(line.linkText)));
        row->setAlignment(Qt::AlignLeft);
        list->addLayout(row);
    }
    list->addWidget(addText(FoldersLead, QStringLiteral("Your folders and your friends:")));
    auto* pictures = new QHBoxLayout;
    pictures->setAlignment(Qt::AlignLeft);
    // These two pictures report their own identifiers as commands.
    pictures->addWidget(addPicture(MyVistrelPicture, QStringLiteral("myvistrel"), MyVistrelPicture));
    pictures->addWidget(addPicture(SocialKinPicture, QStringLiteral("socialkin"), SocialKinPicture));
    list->addLayout(pictures);
    list->setAlignment(Qt::AlignTop);
    return list;
}

QLayout* WelcomePage::buildErrorLine()
{
    auto* label = addText(ErrorLabel, QStringLiteral("Error:"));
    label->setColor(Palette::errorRed());
    // Read-only, so the user can select and scroll a long message but not change it.
    auto* text = addControl(ErrorText, new QLineEdit);
    text->setReadOnly(true);

    auto* line = new QHBoxLayout;
    line->addWidget(label);
    line->addWidget(text, 1);
    return line;
}

QLayout* WelcomePage::buildFooter()
{
    auto* version = addText(VersionText, QStringLiteral("Version ") + AgentStrings::text(AgentStrings::ClientVersion));
    version->setColor(Palette::grey());
    version->setBackground(Palette::white());
    version->setHorizontalAlignment(Qt::AlignRight);
    auto* notice = addText(NoticeLine, QStringLiteral("Your files, photos and clips, kept safe in your own folders."));
    notice->setBackground(Palette::white());
    notice->setHorizontalAlignment(Qt::AlignRight);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(notice);

    auto* footer = new QHBoxLayout;
    // The logo sits at the bottom of the footer and reports the MyVistrel command when clicked.
    footer->addWidget(addPicture(LogoPicture, QStringLiteral("logo"), Menu::MyVistrel), 0, Qt::AlignBottom);
    footer->addStretch();
    footer->addLayout(texts);
    return footer;
}

// Parents the widget to the page and records it under its identifier. QHash::insert replaces an
// earlier widget with the same identifier. The result of ControlId::tag() is returned.
template <typename T> T* WelcomePage::addControl(int id, T* widget)
{
    widget->setParent(this);
    m_controls.insert(id, widget);
    return ControlId::tag(widget, id);
}

// Plain text in black, with clicks turned off, optionally bold.
LinkLabel* WelcomePage::addText(int id, const QString& text, bool bold)
{
    auto* label = addControl(id, new LinkLabel(text));
    label->setClickable(false);
    label->setColor(Palette::black());
    label->setBold(bold);
    return label;
}

// Underlined, and a click reports the link's own identifier.
LinkLabel* WelcomePage::addLink(int id, const QString& text)
{
    auto* link = addControl(id, new LinkLabel(text));
    link->setUnderline(true);
    connect(link, &LinkLabel::clicked, this, [this, id] { Q_EMIT command(id); });
    return link;
}

// The command reported on click is passed separately from the picture's identifier, so a picture
// can start a command of another control.
LinkLabel* WelcomePage::addPicture(int id, const QString& picture, int commandId)
{
    auto* label = addControl(id, new LinkLabel);
    label->setPixmap(WindowPictures::picture(picture));
    label->setHorizontalAlignment(Qt::AlignHCenter);
    connect(label, &LinkLabel::clicked, this, [this, commandId] { Q_EMIT command(commandId); });
    return label;
}

// A click reports the button's own identifier, as "Sign in" and "Join Now!" do.
QPushButton* WelcomePage::addButton(int id, const QString& text)
{
    auto* button = addControl(id, new QPushButton(text));
    connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT command(id); });
    return button;
}
