/*
 * Implements the upload list control. It holds one item control per document, each on its own page
 * under a tab strip, or alone in single-file mode. It runs preparation passes that count the
 * items' notices until all are prepared, and it lets the user pick or create a folder from the
 * agent's list. UploadCurrentFile then sends every item into the selected folder as one upload
 * job. The host calls AddItem for each document, then Start, then UploadCurrentFile. m_items stays
 * index-parallel to the tab bar, m_folders to the folder list rows, and m_passSize and
 * m_preparedCount carry the state of the current pass between notices.
 */
#include "shareui.h"

#include "addresstext.h"
#include "controls/controlnotice.h"
#include "controls/controlprogids.h"
#include "controls/isharefileui.h"
#include "controls/preparationprogress.h"
#include "core/documentrecord.h"
#include "core/layoutengine.h"
#include "core/memberlist.h"
#include "core/settingsstore.h"
#include "core/tagsuggestion.h"
#include "folderdialog.h"
#include "folderlistview.h"
#include "imagesettingsdialog.h"
#include "messagewindow.h"
#include "panelicons.h"
#include "populartagsdialog.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlfactory.h"
#include "ui/controlid.h"
#include "ui/dialogtemplate.h"
#include "ui/filetypeinfo.h"
#include "ui/linklabel.h"
#include "ui/palette.h"
#include "ui/widgetlayoutwindow.h"
#include "wordsettingsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace Id = PostPanelIds::Control;
using Preparation = ControlNotice::Preparation;
using S = PostPanelStrings;
using Layout::Bottom;
using Layout::Left;
using Layout::Right;
using Layout::Top;

namespace {

// Where each child of dialog 104 (315 x 289 units) starts, in dialog units; the rule table moves and
// stretches them from here.
const DialogTemplate::Child controlTemplate[] = {
    { Id::TabStrip, { 5, 6, 308, 168 } },
    { Id::FolderCaption, { 7, 177, 200, 8 } },
    { Id::NewFolderButton, { 250, 186, 55, 14 } },
    { Id::FolderList, { 7, 186, 240, 56 } },
    { Id::HiddenCombo, { 7, 186, 100, 12 } },
    { Id::MembersIcon, { 12, 246, 10, 10 } },
    { Id::MembersLink, { 26, 247, 160, 8 } },
    { Id::FolderSettingsLink, { 200, 247, 60, 8 } },
    { Id::NotifyBox, { 12, 261, 250, 10 } },
    { Id::IntroductionBox, { 12, 276, 250, 10 } },
};
constexpr QSize templateSize(315, 289);

// Stands for the control itself as the anchor of a rule.
constexpr int P = Layout::ParentId;

// Each rule ties one edge of a child to an edge of the parent or of another child, plus an offset.
// The introduction box is tied to the parent's bottom, the notify box and members icon are stacked
// above it, and the folder list's bottom follows the members link, so the bottom group keeps its
// place when the control grows.
std::vector<LayoutRule> controlRules()
{
    return {
        LayoutRule::move(Id::TabStrip, Top, P, Top, 6), // 1
        LayoutRule::move(Id::TabStrip, Left, P, Left, 5),
        LayoutRule::stretch(Id::TabStrip, Right, P, Right, -2),
        LayoutRule::move(Id::FolderCaption, Top, Id::TabStrip, Bottom, 3),
        LayoutRule::move(Id::FolderCaption, Left, Id::TabStrip, Left, 2), // 5
        LayoutRule::move(Id::NewFolderButton, Top, Id::FolderCaption, Bottom, 1),
        LayoutRule::move(Id::NewFolderButton, Right, P, Right, -10),
        LayoutRule::move(Id::FolderList, Top, Id::NewFolderButton, Top, 0),
        LayoutRule::move(Id::FolderList, Left, Id::FolderCaption, Left, 0),
        LayoutRule::stretch(Id::FolderList, Right, Id::NewFolderButton, Left, -3), // 10
        LayoutRule::move(Id::IntroductionBox, Bottom, P, Bottom, -3),
        LayoutRule::move(Id::IntroductionBox, Left, Id::FolderList, Left, 5),
        LayoutRule::move(Id::NotifyBox, Bottom, Id::IntroductionBox, Top, -5),
        LayoutRule::move(Id::NotifyBox, Left, Id::IntroductionBox, Left, 0),
        LayoutRule::move(Id::MembersIcon, Bottom, Id::NotifyBox, Top, -5), // 15
        LayoutRule::move(Id::MembersIcon, Left, Id::NotifyBox, Left, 0),
        LayoutRule::move(Id::MembersLink, Top, Id::MembersIcon, Top, 1),
        LayoutRule::move(Id::MembersLink, Left, Id::MembersIcon, Right, 4),
        LayoutRule::stretch(Id::FolderList, Bottom, Id::MembersLink, Top, -5),
        LayoutRule::end(),
    };
}

// Reads a number under the settings root key, with defaultValue passed to SettingsStore as the
// fallback.
quint32 setting(const char* name, quint32 defaultValue)
{
    return SettingsStore::readSettingNumber(SettingsStore::rootKey(), QString::fromLatin1(name), defaultValue);
}

// Pixels taken off the tab strip's height for each item added in single-file mode.
constexpr int singleFileShrink = 20;
// Values for setScaleToSize chosen from the image question's answer; noScaling goes to images when
// neither Optimize nor Postcard was picked.
constexpr int scaleOptimized = 800;
constexpr int scalePostcard = 400;
constexpr int noScaling = -1;
// A save path that contains this mark counts as a recording, which refreshFolderState requires
// before it offers the introduction box.
const QString recordingMark = QStringLiteral(".vistrel_recording");
// The documents the item controls convert to pages when the user asks for it.
const QStringList wordExtensions { QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".odt") };

// Shared by every control in the process: UploadCurrentFile stores the last notify choice here,
// and the next control's constructor starts with it.
bool s_notifyMembers = true;

}

bool ShareUI::rememberedNotifyState() { return s_notifyMembers; }

ShareUI::ShareUI(QWidget* parent)
    : QWidget(parent)
{
    ControlId::tag(this, PostPanelIds::Dialog::Control);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::paneBackground());
    setPalette(palette);
    createChildren();

    // If the agent cannot be created, the control stays as createChildren left it: no folders, the
    // folder list disabled and the notify box unticked; finishPass also skips loading folders
    // then.
    m_agent = AgentPort::open();
    m_agentReady = m_agent->create();
    if (!m_agentReady)
        return;
    loadFolders();
    m_notifyBox->setChecked(s_notifyMembers);
    m_folderList->setFocus();
}

ShareUI::~ShareUI() = default;

void ShareUI::createChildren()
{
    m_tabArea = new QWidget(this);
    // The tab bar lives inside m_tabArea, which the rules place as TabStrip; pages are siblings of
    // the bar inside the same area. The bar stays hidden until a second mode item arrives.
    m_tabBar = new QTabBar(m_tabArea);
    m_tabBar->setIconSize(QSize(16, 16));
    // The filter catches the bar's context menu to offer removing a tab.
    m_tabBar->installEventFilter(this);
    m_tabBar->hide();
    connect(m_tabBar, &QTabBar::currentChanged, this, &ShareUI::showSelectedPage);
    m_folderList = new FolderListView(this);
    m_membersLink = LinkLabel::underlinedLink({}, this);
    m_folderSettingsLink = LinkLabel::underlinedLink(S::text(S::FolderSettings), this);
    m_notifyBox = new QCheckBox(S::text(S::NotifyMembers), this);
    m_introductionBox = new QCheckBox(S::text(S::UseAsIntroduction), this);
    auto* newFolder = new QPushButton(S::text(S::NewFolder), this);
    auto* membersIcon = new QLabel(this);
    membersIcon->setPixmap(PanelIcons::icon(PostPanelIds::Icon::MembersLine).pixmap(16));
    auto* hiddenCombo = new QComboBox(this);

    const QHash<int, QWidget*> children {
        { Id::TabStrip, m_tabArea },
        { Id::FolderCaption, new QLabel(S::text(S::FolderCaption), this) },
        { Id::NewFolderButton, newFolder },
        { Id::FolderList, m_folderList },
        { Id::HiddenCombo, hiddenCombo },
        { Id::MembersIcon, membersIcon },
        { Id::MembersLink, m_membersLink },
        { Id::FolderSettingsLink, m_folderSettingsLink },
        { Id::NotifyBox, m_notifyBox },
        { Id::IntroductionBox, m_introductionBox },
    };
    // Places every child at its template rectangle scaled to the control and sizes the control to
    // the template. The widgets the rules name must be in this table, or applyLayout has nothing
    // to move.
    resize(DialogTemplate::place(*this, controlTemplate, children, templateSize));
    hiddenCombo->hide();
    m_folderSettingsLink->hide();
    // These stay disabled until refreshFolderState finds a selected folder that allows them.
    m_notifyBox->setEnabled(false);
    m_introductionBox->setEnabled(false);
    m_membersLink->setEnabled(false);
    m_folderList->setEnabled(false);

    connect(m_folderList, &FolderListView::selectedFolderChanged, this, &ShareUI::refreshFolderState);
    connect(m_folderList, &FolderListView::folderActivated, this, &ShareUI::editMembers);
    connect(m_membersLink, &LinkLabel::clicked, this, &ShareUI::editMembers);
    connect(m_folderSettingsLink, &LinkLabel::clicked, this, &ShareUI::openFolderSettings);
    connect(newFolder, &QPushButton::clicked, this, &ShareUI::newFolder);
    applyControlLayout();
}

void ShareUI::applyControlLayout()
{
    std::vector<LayoutRule> rules = controlRules();
    WidgetLayoutWindow window(this);
    applyLayout(window, rules);
    // The bar is laid out by hand across the top of the strip, at its own preferred height.
    m_tabBar->setGeometry(0, 0, m_tabArea->width(), m_tabBar->sizeHint().height());
}

void ShareUI::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An empty size, for example while hidden or minimised, keeps the last layout instead of
    // laying out into nothing.
    if (event->size().width() <= 0 || event->size().height() <= 0)
        return;
    applyControlLayout();
    showSelectedPage();
    m_folderList->setColumnWidths();
    // The column widths change with the width, which can move the current row out of view, so it
    // is scrolled back in.
    if (QTreeWidgetItem* current = m_folderList->currentItem())
        m_folderList->scrollToItem(current);
}

// The page rectangle below the tabs. For example, a 300 x 200 strip with 20-pixel-high tabs gives
// a page at (1, 24), 295 wide and 172 high.
QRect ShareUI::pageArea() const
{
    QRect area = m_tabArea->rect();
    const int tabHeight = m_tabBar->count() > 0 ? m_tabBar->tabRect(0).height() : 0;
    return area.adjusted(1, tabHeight + 4, -4, -4);
}

void ShareUI::showSelectedPage()
{
    if (m_singleFile) {
        // Without tabs the one page fills the strip's client area it was made at.
        for (const Item& item : std::as_const(m_items)) {
            if (item.page)
                item.page->setGeometry(m_tabArea->rect());
        }
        return;
    }
    for (const Item& item : std::as_const(m_items)) {
        if (item.page)
            item.page->hide();
    }
    const int selected = m_tabBar->currentIndex();
    // No tab yet, or a tab index past m_items during a removal, shows nothing.
    if (selected < 0 || selected >= m_items.size() || !m_items[selected].page)
        return;
    m_items[selected].page->setGeometry(pageArea());
    m_items[selected].page->show();
}

// Adds one document as a new item control on its own page and returns false only when the item
// control cannot be made. In that case the page is deleted and nothing else changes.
bool ShareUI::AddItem(const QString& url, const QString& documentName, const QString& savePath,
    const QString& sourceUrl, const QString& description, ShareItemType itemType, int width, int height)
{
    auto* page = new QWidget(m_tabArea);
    page->setGeometry(m_tabArea->rect());
    // The item control is made by prog id with the page as its parent.
    const auto created = ControlFactory::create<IShareFileUI>(ControlProgId::shareFileUi(), page);
    if (!created.control) {
        delete page;
        return false;
    }
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(created.widget);
    page->show();
    // Appended in the same order as the tabs, so a tab index is also an m_items index.
    m_items.append({ page, created.control });

    IShareFileUI& item = *created.control;
    item.setFolderCache(m_folderCache);
    item.setInitialThumbnailPath(m_initialThumbnailPath);
    item.setFailedThumbnailPath(m_failedThumbnailPath);
    item.setIsPage(itemType == ShareItemType::Page);
    item.setIsLink(itemType == ShareItemType::Link);
    item.setSavePath(savePath);
    item.setDocumentName(documentName);
    item.setSourceURL(sourceUrl);
    item.setDescription(description);
    item.SetDimension(width, height);
    item.setURL(url);
    // Each item reports to its own page, so that the control knows whose notice it is.
    page->installEventFilter(this);
    item.setParentWindow(page);

    if (m_singleFile) {
        // In single-file mode there is no tab row, so the strip loses singleFileShrink pixels and
        // the rules run again to move the children below it.
        m_tabArea->resize(m_tabArea->width(), m_tabArea->height() - singleFileShrink);
        applyControlLayout();
    } else {
        m_tabBar->show();
        const QString extension
            = itemType == ShareItemType::Page ? QStringLiteral(".htm") : FileTypeInfo::extensionOf(url);
        m_tabBar->addTab(FileTypeInfo::of(extension).icon(), documentName);
        // Only the first tab changes the strip's height, and with it where the pages go.
        if (m_tabBar->count() == 1)
            applyControlLayout();
        showSelectedPage();
    }

    const QString extension = FileTypeInfo::extensionOf(url);
    // These two flags decide whether the next pass asks the image or the Word question; the
    // extension match is case-insensitive, so ".DOCX" counts as a Word document.
    if (FileTypeInfo::isImageExtension(extension))
        m_hasImages = true;
    else if (wordExtensions.contains(extension, Qt::CaseInsensitive))
        m_hasWordDocuments = true;
    refreshFolderState();
    return true;
}

void ShareUI::Start()
{
    // The first tab is made current before preparing, so a page is showing while the items load.
    if (!m_singleFile && m_tabBar->count() > 0) {
        m_tabBar->setCurrentIndex(0);
        showSelectedPage();
    }
    preparationPass(false);
}

// Starts a preparation pass over the items; imagesOnly limits it to images and skips the image
// question, because the caller has just asked it. Counters and pending flags are reset first, so
// notices left over from an earlier pass count for nothing.
void ShareUI::preparationPass(bool imagesOnly)
{
    m_preparedCount = 0;
    m_passSize = 0;
    for (Item& item : m_items)
        item.pending = false;
    if (!imagesOnly)
        m_resizeImages = int(setting("ResizeImages", 1));
    const bool askImages = !imagesOnly && m_hasImages && setting("ShowResizeImages", 1) != 0;
    m_convertDocuments = int(setting("ConvertDocument", 0));
    // The Word question is still asked in an images-only pass when Word documents are present and
    // the setting allows it.
    const bool askWord = m_hasWordDocuments && setting("ShowConvertSettings", 1) != 0;
    if (!askImages && !askWord) {
        openItems(imagesOnly);
        return;
    }
    // The questions are modal to this control's window only and run no loop of their own: the pass
    // goes on when they are answered. They open once the host's window is shown.
    QTimer::singleShot(0, this, [this, imagesOnly, askImages, askWord] {
        const auto afterImages = [this, imagesOnly, askWord] {
            if (!askWord) {
                openItems(imagesOnly);
                return;
            }
            WordSettingsDialog::openWordSettings(m_convertDocuments, this, [this, imagesOnly](bool, int choice) {
                m_convertDocuments = choice;
                openItems(imagesOnly);
            });
        };
        if (!askImages) {
            afterImages();
            return;
        }
        ImageSettingsDialog::openImageSettings(m_resizeImages, false, this, [this, afterImages](bool, int choice) {
            m_resizeImages = choice;
            afterImages();
        });
    });
}

void ShareUI::openItems(bool imagesOnly)
{
    // Maps the image answer to a target size: Optimize gives 800, Postcard gives 400 and any other
    // answer gives no scaling.
    const int scale = m_resizeImages == ImageSettingsDialog::Optimize ? scaleOptimized
        : m_resizeImages == ImageSettingsDialog::Postcard             ? scalePostcard
                                                                      : noScaling;
    QString popularTags;
    // A failed agent read leaves the items with no popular tags instead of partial text.
    if (!m_agent->popularTags(popularTags))
        popularTags.clear();

    // The notices of the items come queued, so the pass size is known before the first one counts.
    m_passSize = 0;
    // The pass size and pending flags are set for each item before its OpenURL, so no notice
    // arrives before its item is counted.
    for (qsizetype index = m_items.size() - 1; index >= 0; --index) {
        IShareFileUI& item = *m_items[index].control;
        const bool isImage = item.IsImage();
        if (isImage)
            item.setScaleToSize(scale);
        item.setConvertDocumentSettings(m_convertDocuments);
        item.setPopularTags(popularTags);
        m_items[index].pending = false;
        // Every item gets the current settings, but in an images-only pass only images are opened
        // again and waited for.
        if (!imagesOnly || isImage) {
            ++m_passSize;
            m_items[index].pending = true;
            item.OpenURL();
        }
    }
}

bool ShareUI::event(QEvent* event)
{
    // Notices sent to the control itself skip the pending check of itemNotice; any notice is
    // consumed here, and only PrepareNotice does anything.
    if (const ControlNotice* notice = ControlNotice::from(event)) {
        if (notice->id() == ControlNotice::PrepareNotice)
            prepareNotice(notice->preparation());
        return true;
    }
    return QWidget::event(event);
}

void ShareUI::prepareNotice(Preparation preparation)
{
    // Started only counts once: the first Started of a pass, while nothing is prepared yet,
    // reports the start and 0 %.
    if (preparation == Preparation::Started) {
        if (m_preparedCount == 0) {
            Q_EMIT OnStartLoad();
            Q_EMIT OnSaveProgress(0, S::text(S::Preparing));
        }
        return;
    }
    // Every other preparation value counts one item. For example, with a pass of 4, the second
    // count reports 50 % and the fourth calls finishPass instead.
    ++m_preparedCount;
    if (m_preparedCount == m_passSize) {
        finishPass();
        return;
    }
    // A pass of size 0 (every item removed meanwhile) never divides by it.
    const int percent = m_passSize > 0 ? m_preparedCount * 100 / m_passSize : 0;
    const QString text = S::text(S::PreparingFileOf).arg(m_preparedCount).arg(m_passSize);
    Q_EMIT OnSaveProgress(percent, text);
}

void ShareUI::itemNotice(qsizetype index, Preparation preparation)
{
    // Only Ready is filtered, so a second Ready or one from an item outside the pass is not
    // counted twice.
    if (preparation == Preparation::Ready) {
        // Only an item the pass waits for counts, and only once.
        if (!m_items[index].pending)
            return;
        m_items[index].pending = false;
    }
    prepareNotice(preparation);
}

void ShareUI::finishPass()
{
    Q_EMIT OnSaveProgress(PreparationProgress::AllPrepared, QString());
    // Folders are loaded again if the first load found none.
    if (m_folders.isEmpty() && m_agentReady)
        loadFolders();
    // With exactly one item, its editor is opened once it is prepared, if m_showEditor is set.
    if (m_showEditor && m_items.size() == 1)
        m_items.first().control->ShowEditor();
}

// Uploads every item into the selected folder as one job and returns false at the first failure.
// Any job already opened is cancelled, except when uploadStart itself fails, in which case there
// is no job.
bool ShareUI::UploadCurrentFile()
{
    m_uploadId = 0;
    m_lastUploadId = 0;
    s_notifyMembers = m_notifyBox->isChecked();
    const bool introduction = m_introductionBox->isChecked();
    for (const Item& entry : std::as_const(m_items)) {
        IShareFileUI& item = *entry.control;
        DocumentRecord record;
        if (!record.fromText(item.DocumentDetails()))
            record = DocumentRecord();
        // An item without a name stops the whole upload, after a message, before anything more is
        // sent.
        if (record.name.isEmpty()) {
            QMessageBox box(QMessageBox::NoIcon, QString(), S::text(S::NeedsName), QMessageBox::Ok, window());
            box.exec();
            cancelOpenUpload();
            return false;
        }
        record.notifyMembers = m_notifyBox->isChecked() ? 1 : 0;
        record.introduction = introduction ? 1 : 0;
        const FolderRecord* folder = selectedFolder();
        if (!folder) {
            cancelOpenUpload();
            return false;
        }
        // Only the first item opens the job; the later ones are added to it under the same id.
        if (m_uploadId == 0) {
            if (!m_agent->uploadStart(folder->uuid, m_uploadId)) {
                m_uploadId = 0;
                return false;
            }
            m_lastUploadId = m_uploadId;
        }
        if (!m_agent->uploadFile(
                m_uploadId, item.SavePath(), item.ThumbnailBasePath(), record.toText(), item.IsLink())) {
            cancelOpenUpload();
            return false;
        }
    }
    // The job is ended only after every item was accepted; a failed end shows the agent's error
    // and cancels the job.
    if (m_uploadId != 0 && !m_agent->uploadEnd(m_uploadId)) {
        showAgentError();
        cancelOpenUpload();
        return false;
    }
    return true;
}

void ShareUI::cancelOpenUpload()
{
    // A set of items that failed part way never reaches the folder: the job opened for it is given
    // back to the agent instead of being left open there.
    if (m_uploadId == 0)
        return;
    m_agent->uploadCancel(m_uploadId);
    m_uploadId = 0;
}

void ShareUI::showAgentError() { MessageWindow::showMessage(m_agent->lastError(), window()); }

// Finds a folder by uuid without regard to case and returns -1 when none matches.
qsizetype ShareUI::folderIndexOf(const QString& folderUuid) const
{
    for (qsizetype index = 0; index < m_folders.size(); ++index) {
        if (m_folders[index].uuid.compare(folderUuid, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

QString ShareUI::SelectedFolderUUID() const
{
    const FolderRecord* folder = selectedFolder();
    return folder ? folder->uuid : QString();
}

// An unknown uuid leaves the selection unchanged.
void ShareUI::setSelectedFolderUUID(const QString& folderUuid)
{
    for (qsizetype index = 0; index < m_folders.size(); ++index) {
        if (m_folders[index].uuid.compare(folderUuid, Qt::CaseInsensitive) == 0) {
            m_folderList->selectIndex(index);
            refreshFolderState();
            break;
        }
    }
}

void ShareUI::CancelPrepare()
{
    for (const Item& item : std::as_const(m_items))
        item.control->CancelPrepare();
}

// An unchanged answer only stores the choice and starts no pass.
void ShareUI::ShowImageSettings()
{
    // Answered later, without a loop of its own; the pictures are prepared again when it changed.
    ImageSettingsDialog::openImageSettings(m_resizeImages, true, this, [this](bool changed, int choice) {
        m_resizeImages = choice;
        if (changed)
            preparationPass(true);
    });
}

void ShareUI::ShowTagEverything()
{
    QString popularTags;
    if (!m_agent->popularTags(popularTags))
        popularTags.clear();
    const QString tags = PopularTagsDialog::pick(popularTags, this);
    // Cancel or an empty choice leaves every item's tags as they are.
    if (tags.isEmpty())
        return;
    // Added to each item's own tags, never in their place.
    for (qsizetype index = m_items.size() - 1; index >= 0; --index) {
        IShareFileUI& item = *m_items[index].control;
        item.setTags(TagSuggestion::mergeTags(item.Tags(), tags));
    }
}

// Null while nothing is selected or when the selected row is past m_folders.
const FolderRecord* ShareUI::selectedFolder() const
{
    const qsizetype index = m_folderList->selectedIndex();
    return index >= 0 && index < m_folders.size() ? &m_folders[index] : nullptr;
}

// Sets the links and boxes from the selected folder. The members link needs a folder the user
// owns, the notify box needs at least one member, and the introduction box needs single-file mode,
// an owned shared folder and a first item whose path holds recordingMark.
void ShareUI::refreshFolderState()
{
    const FolderRecord* folder = selectedFolder();
    m_membersLink->setText(FolderCollection::membersLine(folder));
    m_membersLink->adjustSize();
    m_membersLink->setEnabled(folder && folder->mine);
    m_folderList->setEnabled(!m_folders.isEmpty());
    m_notifyBox->setEnabled(folder && folder->memberCount >= 1);
    bool recording = false;
    if (!m_items.isEmpty())
        recording = m_items.first().control->SavePath().contains(recordingMark);
    m_introductionBox->setEnabled(
        m_singleFile && folder && folder->mine && FolderCollection::isShared(*folder) && recording);
}

void ShareUI::loadFolders()
{
    m_folderList->clear();
    QString text;
    // A failed read or empty text leaves the list empty but still updates the links and boxes.
    if (!m_agent->getFolders(text) || text.isEmpty()) {
        refreshFolderState();
        return;
    }
    m_folders.load(text);
    m_folderList->showFolders(m_folders);
    refreshFolderState();
}

bool ShareUI::eventFilter(QObject* watched, QEvent* event)
{
    // Notices reach the control through the pages' filters, and the page tells which item sent
    // them. A notice from a page no longer in m_items matches nothing and is consumed.
    if (const ControlNotice* notice = ControlNotice::from(event)) {
        // A notice of an item's page; one of a page already removed is dropped.
        if (notice->id() == ControlNotice::PrepareNotice) {
            for (qsizetype index = 0; index < m_items.size(); ++index) {
                if (m_items[index].page == watched) {
                    itemNotice(index, notice->preparation());
                    break;
                }
            }
        }
        return true;
    }
    if (watched == m_tabBar && event->type() == QEvent::ContextMenu) {
        openTabMenu(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShareUI::openTabMenu(const QPoint& position)
{
    // With fewer than two tabs no menu opens, so the last item cannot be removed this way.
    if (m_tabBar->count() < 2)
        return;
    const int index = m_tabBar->tabAt(position);
    if (index < 0)
        return;
    // The tab under the mouse is selected first, so the user sees which page the command applies
    // to.
    m_tabBar->setCurrentIndex(index);
    showSelectedPage();
    QMenu menu(this);
    ControlId::tag(&menu, PostPanelIds::TabMenu::Menu);
    QAction* remove = menu.addAction(S::text(S::RemoveFromUpload));
    ControlId::tag(remove, PostPanelIds::TabMenu::RemoveFromUpload);
    if (menu.exec(m_tabBar->mapToGlobal(position)) == remove)
        removeTab(index);
}

void ShareUI::removeTab(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    {
        // Removing the tab would emit currentChanged while m_items still holds the removed item,
        // so showSelectedPage would use wrong indexes; the signal is blocked and the page is shown
        // after m_items matches again.
        const QSignalBlocker blocker(m_tabBar);
        m_tabBar->removeTab(index);
    }
    const Item removed = m_items.takeAt(index);
    // A removed item prepares nothing more and reports nothing more.
    removed.control->setParentWindow(nullptr);
    removed.control->CancelPrepare();
    if (removed.page) {
        removed.page->hide();
        removed.page->deleteLater();
    }
    // The pass no longer waits for an item that is gone: without this, "all prepared" would never
    // come and the window could not upload.
    if (removed.pending) {
        --m_passSize;
        if (m_preparedCount == m_passSize)
            finishPass();
    }
    if (m_tabBar->count() > 0) {
        const QSignalBlocker blocker(m_tabBar);
        // The tab that took the removed one's place is selected, or the new last tab when the last
        // one went.
        m_tabBar->setCurrentIndex(qMin(index, m_tabBar->count() - 1));
    }
    showSelectedPage();
    refreshFolderState();
}

void ShareUI::editMembers()
{
    // Only folders the user owns can have their members edited.
    const qsizetype index = m_folderList->selectedIndex();
    if (index < 0 || !m_folders[index].mine)
        return;
    // The members come from the service: the dialog opens when they are in, and the window keeps
    // answering meanwhile.
    const QString uuid = m_folders[index].uuid;
    m_agent->getMembers(uuid, this, [this, uuid](const AgentPort::Answer& answer) {
        if (!answer.succeeded) {
            MessageWindow::showMessage(answer.error, window());
            return;
        }
        openMembersDialog(uuid, answer.text);
    });
}

void ShareUI::openMembersDialog(const QString& folderUuid, const QString& membersText)
{
    // The folder is looked up again by uuid, and the dialog is not opened if it has gone
    // meanwhile.
    const qsizetype index = folderIndexOf(folderUuid);
    if (index < 0)
        return;
    MemberList members;
    members.fromText(membersText);
    // Modal to this control's window, without a loop of its own.
    auto* dialog = new FolderDialog(*m_agent, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMembersMode(m_folders[index], members);
    // Accepted addresses are sent as the folder's new members through setMembersFromText.
    connect(dialog, &QDialog::accepted, this,
        [this, dialog, folderUuid] { setMembersFromText(folderUuid, dialog->addresses()); });
    dialog->open();
}

void ShareUI::newFolder()
{
    // Modal to this control's window, without a loop of its own; the folder is created while the
    // dialog is open, and the window keeps painting and answering meanwhile.
    auto* dialog = new FolderDialog(*m_agent, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        addCreatedFolder(dialog->createdFolder(), dialog->sharesWithFriends(), dialog->addresses());
    });
    dialog->open();
}

// Appends the new folder as the last row and selects it. If the user asked to share with friends,
// the typed addresses are then sent as its members.
void ShareUI::addCreatedFolder(const FolderRecord& folder, bool withMembers, const QString& addresses)
{
    m_folders.append(folder);
    const qsizetype index = m_folders.size() - 1;
    m_folderList->setEnabled(true);
    m_folderList->appendRow(index, m_folders[index]);
    m_folderList->selectIndex(index);
    refreshFolderState();
    if (withMembers)
        setMembersFromText(folder.uuid, addresses);
}

void ShareUI::setMembersFromText(const QString& folderUuid, const QString& addresses)
{
    const std::optional<MemberList> members = AddressText::members(addresses);
    // Address text that AddressText cannot turn into members sends nothing to the agent.
    if (!members)
        return;
    m_agent->setMembers(folderUuid, members->toText(), this, [this, folderUuid](const AgentPort::Answer& answer) {
        if (!answer.succeeded) {
            MessageWindow::showMessage(answer.error, window());
            return;
        }
        // After a successful update the folder record is read again, so its member count and the
        // links reflect the change.
        refreshFolder(folderUuid);
    });
}

void ShareUI::refreshFolder(const QString& folderUuid)
{
    QString text;
    if (!m_agent->getFolder(folderUuid, text) || text.isEmpty())
        return;
    FolderRecord record;
    const qsizetype folderIndex = folderIndexOf(folderUuid);
    // A read that fails, cannot be parsed or names a folder no longer in the list changes nothing.
    if (folderIndex < 0 || !record.fromText(text))
        return;
    m_folders[folderIndex] = record;
    m_folderList->rewriteRow(folderIndex, record);
    refreshFolderState();
}

void ShareUI::openFolderSettings()
{
    // With no folder selected nothing happens; if the agent fails to open the folder's settings,
    // its error is shown.
    if (const FolderRecord* folder = selectedFolder()) {
        if (!m_agent->gotoFolder(folder->uuid, QStringLiteral("action=editFolderSettings")))
            showAgentError();
    }
}
