/*
 * Builds the folder dialog from a table of dialog-unit positions and keeps the OK button's state
 * in step with the entries. In create mode, accept sends the new folder to the agent and closes
 * only when the answer arrives. m_creating blocks a second request and disables OK until then.
 * setMembersMode must be called before the dialog runs. It hides every row but the name and the
 * addresses, lays the address part out again by rules, and leaves accept to close at once.
 */
#include "folderdialog.h"

#include "addressbookdialog.h"
#include "addresstext.h"
#include "core/agentsettings.h"
#include "core/layoutengine.h"
#include "core/tagsuggestion.h"
#include "dbus/agentport.h"
#include "messagewindow.h"
#include "panelicons.h"
#include "populartagsdialog.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"
#include "ui/dialogtemplate.h"
#include "ui/linklabel.h"
#include "ui/palette.h"
#include "ui/widgetlayoutwindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace Id = PostPanelIds::Folder;
using PostPanelIds::CancelButton;
using PostPanelIds::OkButton;
using S = PostPanelStrings;
using Layout::Bottom;
using Layout::Left;
using Layout::Right;
using Layout::Top;

namespace {

// Where each child of dialog 105 (300 x 290 units) sits, in dialog units.
const DialogTemplate::Child folderTemplate[] = {
    { Id::SharingGroup, { 7, 104, 286, 158 } },
    { Id::NameCaption, { 7, 7, 200, 8 } },
    { Id::NameBox, { 7, 17, 286, 12 } },
    { Id::DescriptionCaption, { 7, 33, 200, 8 } },
    { Id::DescriptionBox, { 7, 43, 286, 30 } },
    { Id::TagsCaption, { 7, 77, 286, 8 } },
    { Id::TagsBox, { 7, 87, 190, 12 } },
    { Id::SuggestLink, { 202, 89, 28, 8 } },
    { Id::LinkSeparator, { 232, 89, 4, 8 } },
    { Id::PopularTagsLink, { 238, 89, 50, 8 } },
    { Id::WorldRadio, { 13, 115, 270, 10 } },
    { Id::WebAddressPrefix, { 25, 128, 150, 8 } },
    { Id::WebNameBox, { 177, 126, 110, 12 } },
    { Id::FriendsRadio, { 13, 143, 270, 10 } },
    { Id::AddressCaption, { 25, 155, 262, 8 } },
    { Id::AddressBox, { 25, 165, 262, 60 } },
    { Id::AddressBookIcon, { 25, 230, 10, 10 } },
    { Id::AddressBookLink, { 37, 231, 60, 8 } },
    { Id::PrivateRadio, { 13, 247, 270, 10 } },
    { OkButton, { 186, 270, 50, 14 } },
    { CancelButton, { 243, 270, 50, 14 } },
};
// Must match the template's own size, because DialogTemplate::place gets it next to the child
// positions, and the size it returns fixes the dialog's size.
constexpr QSize templateSize(300, 290);

// The members-mode rules. The address caption takes the description caption's top and left, and
// the box sits 2 below the caption. The icon and link line up with the OK button's top, and the
// box stretches to Cancel's right edge and to 3 above the link.
std::vector<LayoutRule> membersRules()
{
    return {
        LayoutRule::move(Id::AddressCaption, Top, Id::DescriptionCaption, Top, 0),
        LayoutRule::move(Id::AddressCaption, Left, Id::DescriptionCaption, Left, 0),
        LayoutRule::move(Id::AddressBox, Top, Id::AddressCaption, Bottom, 2),
        LayoutRule::move(Id::AddressBox, Left, Id::AddressCaption, Left, 0),
        LayoutRule::move(Id::AddressBookIcon, Left, Id::AddressCaption, Left, 0),
        LayoutRule::move(Id::AddressBookLink, Left, Id::AddressBookIcon, Right, 2),
        LayoutRule::move(Id::AddressBookIcon, Top, OkButton, Top, 0),
        LayoutRule::move(Id::AddressBookLink, Top, Id::AddressBookIcon, Top, 0),
        LayoutRule::stretch(Id::AddressBox, Right, CancelButton, Right, 0),
        LayoutRule::stretch(Id::AddressBox, Bottom, Id::AddressBookLink, Top, -3),
        LayoutRule::end(),
    };
}

// A text box of a Qt window ends its lines with a line feed alone.
QString boxText(QString lines) { return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}

FolderDialog::FolderDialog(AgentPort& agent, QWidget* parent)
    : QDialog(parent)
    , m_agent(agent)
{
    ControlId::tag(this, PostPanelIds::Dialog::Folder);
    setWindowTitle(S::text(S::NewFolderCaption));
    createChildren();
    // setChecked emits no clicked signal, so the enabling is worked out by hand in the next line.
    // World sharing at the start means a web name is needed before OK is enabled.
    m_world->setChecked(true);
    updateEnabling();
}

void FolderDialog::createChildren()
{
    m_name = new QLineEdit(this);
    m_description = new QPlainTextEdit(this);
    m_tags = new QLineEdit(this);
    m_webName = new QLineEdit(this);
    m_addressBox = new QPlainTextEdit(this);
    m_addressCaption = new QLabel(S::text(S::InvitePeople), this);
    m_addressCaption->setWordWrap(true);
    m_addressBookLink = LinkLabel::underlinedLink(S::text(S::AddressBook), this);
    m_world = new QRadioButton(S::text(S::ShareWithWorld), this);
    m_friends = new QRadioButton(S::text(S::ShareWithFriends), this);
    m_private = new QRadioButton(S::text(S::KeepPrivate), this);
    m_ok = new QPushButton(S::text(S::Ok), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(S::text(S::Cancel), this);
    auto* suggest = LinkLabel::underlinedLink(S::text(S::Suggest), this);
    auto* popular = LinkLabel::underlinedLink(S::text(S::PopularTags), this);
    auto* prefix
        = LinkLabel::underlinedLink(AgentSettings::instance().serviceBaseAddress() + QStringLiteral("w/"), this);
    prefix->setClickable(false);
    // The bar between the two links carries their colour, as in the item control.
    auto* separator = new LinkLabel(S::text(S::LinkSeparator), this);
    separator->setClickable(false);
    auto* bookIcon = new QLabel(this);
    bookIcon->setPixmap(PanelIcons::addressBook().pixmap(16));

    // Links each control id of the template to its widget. Widgets kept only here are later found
    // again by their id tag.
    const QHash<int, QWidget*> children {
        { Id::SharingGroup, new QGroupBox(S::text(S::SharingOptions), this) },
        { Id::NameCaption, new QLabel(S::text(S::NameCaption), this) },
        { Id::NameBox, m_name },
        { Id::DescriptionCaption, new QLabel(S::text(S::DescriptionCaption), this) },
        { Id::DescriptionBox, m_description },
        { Id::TagsCaption, new QLabel(S::text(S::TagsCaption), this) },
        { Id::TagsBox, m_tags },
        { Id::SuggestLink, suggest },
        { Id::LinkSeparator, separator },
        { Id::PopularTagsLink, popular },
        { Id::WorldRadio, m_world },
        { Id::WebAddressPrefix, prefix },
        { Id::WebNameBox, m_webName },
        { Id::FriendsRadio, m_friends },
        { Id::AddressCaption, m_addressCaption },
        { Id::AddressBox, m_addressBox },
        { Id::AddressBookIcon, bookIcon },
        { Id::AddressBookLink, m_addressBookLink },
        { Id::PrivateRadio, m_private },
        { OkButton, m_ok },
        { CancelButton, cancel },
    };
    setFixedSize(DialogTemplate::place(*this, folderTemplate, children, templateSize));
    // The frame is drawn around the sharing options, behind them: made after them, it would lie on
    // top and take their clicks.
    children.value(Id::SharingGroup)->lower();

    connect(m_name, &QLineEdit::textChanged, this, &FolderDialog::nameChanged);
    // In world mode an empty web name disables OK, so every edit of it rechecks the button.
    connect(m_webName, &QLineEdit::textChanged, this, &FolderDialog::updateEnabling);
    // The radios react to clicked, not toggled, so focus moves only when the user makes the
    // choice.
    connect(m_world, &QRadioButton::clicked, this, [this] {
        updateEnabling();
        m_webName->setFocus();
    });
    connect(m_friends, &QRadioButton::clicked, this, [this] {
        updateEnabling();
        m_addressBox->setFocus();
    });
    connect(m_private, &QRadioButton::clicked, this, &FolderDialog::updateEnabling);
    connect(suggest, &LinkLabel::clicked, this, &FolderDialog::suggestTags);
    connect(popular, &LinkLabel::clicked, this, &FolderDialog::pickPopularTags);
    connect(m_addressBookLink, &LinkLabel::clicked, this, &FolderDialog::pickAddresses);
    // Goes to the overridden accept, which in create mode waits for the agent before the dialog
    // closes.
    connect(m_ok, &QPushButton::clicked, this, &FolderDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FolderDialog::reject);
}

void FolderDialog::setMembersMode(const FolderRecord& folder, const MemberList& members)
{
    m_membersMode = true;
    // Kept so that createdFolder gives this folder in members mode as well.
    m_created = folder;
    setWindowTitle(S::text(S::MembersOf) + QLatin1Char(' ') + folder.name);
    m_name->setText(folder.name);
    m_name->setEnabled(false);
    // Hides every direct child whose tag is one of these ids, including widgets that have no
    // member pointer. The name caption and the disabled name box stay visible.
    for (int id : { Id::DescriptionBox, Id::TagsBox, Id::SuggestLink, Id::LinkSeparator, Id::PopularTagsLink,
             Id::SharingGroup, Id::WorldRadio, Id::WebAddressPrefix, Id::WebNameBox, Id::FriendsRadio, Id::PrivateRadio,
             Id::DescriptionCaption, Id::TagsCaption }) {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (ControlId::of(child) == id)
                child->hide();
        }
    }
    // The caption changes only with more than one member. A list holding just the owner keeps the
    // invite caption.
    if (members.items.size() > 1)
        m_addressCaption->setText(S::text(S::EditMembers));
    QString text;
    for (const MemberRecord& member : members.items) {
        // Each address ends with a line feed, so the text ends on an empty line. Moving the cursor
        // to the end leaves the user ready to type the next address.
        if (!member.owner)
            text += member.email + QLatin1Char('\n');
    }
    m_addressBox->setPlainText(text);
    m_addressBox->moveCursor(QTextCursor::End);
    m_addressBox->setFocus();
    // Run after the hiding, so the rules place the controls that are still shown.
    layOutMembersMode();
    updateEnabling();
}

void FolderDialog::layOutMembersMode()
{
    std::vector<LayoutRule> rules = membersRules();
    WidgetLayoutWindow window(this);
    applyLayout(window, rules);
}

QString FolderDialog::addresses() const { return m_addressBox->toPlainText(); }

// Stays false in members mode even though the hidden friends radio may still be checked.
bool FolderDialog::sharesWithFriends() const { return !m_membersMode && m_friends->isChecked(); }

void FolderDialog::nameChanged()
{
    // In members mode the name is fixed and the web name hidden, so it is not rebuilt. In create
    // mode, "My Photos 2!" gives the web name "My-Photos-2".
    if (!m_membersMode)
        m_webName->setText(AddressText::webName(m_name->text()));
    updateEnabling();
}

void FolderDialog::updateEnabling()
{
    // In members mode the addresses are editable whatever the hidden radios say.
    const bool addresses = m_membersMode || m_friends->isChecked();
    m_addressBox->setEnabled(addresses);
    m_addressBookLink->setEnabled(addresses);
    m_webName->setEnabled(m_world->isChecked());
    // OK is never enabled during a creation. Otherwise members mode always allows it. Create mode
    // needs a name and, under world sharing, a web name as well. For example, name "Trip" with
    // world sharing and an empty web name leaves OK disabled, and choosing Private enables it.
    m_ok->setEnabled(!m_creating
        && (m_membersMode || (!m_name->text().isEmpty() && (!m_world->isChecked() || !m_webName->text().isEmpty()))));
}

void FolderDialog::suggestTags()
{
    const QString suggestion = TagSuggestion::suggestTags(m_name->text());
    // The suggestion is merged into the tags already typed. An empty suggestion leaves them
    // untouched and tells the user instead.
    if (!suggestion.isEmpty()) {
        m_tags->setText(TagSuggestion::mergeTags(m_tags->text(), suggestion));
        return;
    }
    QMessageBox::information(this, S::text(S::ProductName), S::text(S::NothingToSuggest));
}

void FolderDialog::pickPopularTags()
{
    // The tags typed so far get a ", " so the picked tags follow as more items: "beach " plus a
    // pick of "sun" becomes "beach, sun".
    QString tags = m_tags->text().trimmed();
    if (!tags.isEmpty())
        tags += QStringLiteral(", ");
    QString popular;
    // On failure the text is emptied, so the picker gets no leftover content.
    if (!m_agent.popularTags(popular))
        popular.clear();
    const QString picked = PopularTagsDialog::pick(popular, this);
    // An empty pick leaves the tags as they were.
    if (!picked.isEmpty())
        m_tags->setText(tags + picked);
}

void FolderDialog::pickAddresses()
{
    AddressBookDialog book(this);
    // Even when the address book is cancelled, the box is rewritten sorted and without repeats.
    if (book.exec() != QDialog::Accepted) {
        m_addressBox->setPlainText(boxText(AddressText::sortedLines(m_addressBox->toPlainText())));
        return;
    }
    m_addressBox->setPlainText(boxText(AddressText::mergeChosen(m_addressBox->toPlainText(), book.chosenAddresses())));
}

void FolderDialog::accept()
{
    // accept is public and can still be reached while OK is disabled, so a pending request is
    // checked here too.
    if (m_creating)
        return; // one creation at a time
    // Members mode has nothing to send. The dialog closes and the addresses stay readable through
    // addresses().
    if (m_membersMode) {
        QDialog::accept();
        return;
    }
    FolderRecord folder;
    folder.name = m_name->text();
    folder.description = m_description->toPlainText();
    // Only world sharing sends a web address. Friends and Private both send none, and the member
    // addresses are not part of this record.
    folder.webAddress = m_world->isChecked() ? m_webName->text() : QString();
    folder.info.tags = m_tags->text();
    folder.mine = true;
    // Set before the request, so the updateEnabling call below disables OK until the answer comes.
    m_creating = true;
    updateEnabling();
    m_agent.createServiceFolder(folder.toText(), this, [this, folder](const AgentPort::Answer& answer) {
        // Cleared first, so OK comes back both on failure and on success. On failure the dialog
        // stays open with the user's entries.
        m_creating = false;
        updateEnabling();
        if (!answer.succeeded) {
            MessageWindow::showMessage(answer.error, this);
            return;
        }
        FolderRecord record;
        // When the answer text does not read as a record, the record that was sent stands in as
        // the created folder.
        m_created = record.fromText(answer.text) ? record : folder;
        QDialog::accept();
    });
}
