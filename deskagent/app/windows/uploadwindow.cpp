/*
 * Hosts the upload list control for one grab job. It also places and shows its own buttons,
 * progress bar and status text around the control. The constructor makes the control, the children
 * and the layout. start() copies the job and feeds its items to the control. The control's load
 * and progress events then decide when "Upload Now" is enabled and which extra buttons appear. A
 * successful upload stores the chosen folder for the next job's window.
 */
#include "windows/uploadwindow.h"

#include "controls/controlprogids.h"
#include "controls/ishareui.h"
#include "controls/preparationprogress.h"
#include "core/agentsettings.h"
#include "core/layoutengine.h"
#include "core/settingsstore.h"
#include "ui/controlfactory.h"
#include "ui/controlid.h"
#include "ui/dialogtemplate.h"
#include "ui/filetypeinfo.h"
#include "ui/widgetlayoutwindow.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

using Layout::Bottom;
using Layout::Left;
using Layout::Right;
using Layout::Top;

namespace {

// Name of the settings value under the root key. startControl() reads the last folder from it, and
// a successful upload writes it.
const QString lastFolderValue = QStringLiteral("LastFolder");

// Where each child of dialog 228 (315 x 312 units) starts, in dialog units; the rule table moves and
// stretches them from here.
constexpr QSize templateSize(315, 312);
// The template sizes agree with the Cancel rules: Cancel ends at x 312 of 315 and y 308 of 312,
// leaving the 3 and 4 units that rules 4 and 5 state.
const DialogTemplate::Child windowTemplate[] = {
    { UploadWindow::ShareControl, { 0, 0, 315, 289 } },
    { UploadWindow::OkButton, { 198, 294, 55, 14 } },
    { UploadWindow::CancelButton, { 257, 294, 55, 14 } },
    { UploadWindow::Separator, { 3, 290, 309, 1 } },
    { UploadWindow::ProgressBar, { 3, 296, 80, 10 } },
    { UploadWindow::StatusText, { 86, 297, 100, 8 } },
    { UploadWindow::TagAll, { 3, 294, 60, 14 } },
    { UploadWindow::ImageSettings, { 67, 294, 60, 14 } },
};

constexpr int P = Layout::ParentId;

// Cancel is pinned to the parent's bottom-right corner, and the other bottom-row controls hang off
// Cancel, OK and the separator. Every rule's reference control is placed by an earlier rule. The
// share control stretches to the parent's width and down to 4 above OK.
std::vector<LayoutRule> windowRules()
{
    using W = UploadWindow;
    return {
        LayoutRule::move(W::ShareControl, Top, P, Top, 0), // 1
        LayoutRule::move(W::ShareControl, Left, P, Left, 0),
        LayoutRule::stretch(W::ShareControl, Right, P, Right, 0),
        LayoutRule::move(W::CancelButton, Bottom, P, Bottom, -4),
        LayoutRule::move(W::CancelButton, Right, P, Right, -3), // 5
        LayoutRule::move(W::OkButton, Bottom, W::CancelButton, Bottom, 0),
        LayoutRule::move(W::OkButton, Right, W::CancelButton, Left, -5),
        LayoutRule::move(W::Separator, Right, W::CancelButton, Right, 0),
        LayoutRule::move(W::Separator, Bottom, W::CancelButton, Top, -3),
        LayoutRule::move(W::ProgressBar, Left, W::Separator, Left, 0), // 10
        LayoutRule::move(W::TagAll, Left, W::Separator, Left, 0),
        LayoutRule::move(W::ImageSettings, Left, W::TagAll, Right, 4),
        LayoutRule::move(W::TagAll, Top, W::OkButton, Top, 0),
        LayoutRule::move(W::ImageSettings, Top, W::OkButton, Top, 0),
        LayoutRule::stretch(W::ShareControl, Bottom, W::OkButton, Top, -4), // 15
        LayoutRule::move(W::ProgressBar, Top, W::CancelButton, Top, 2),
        LayoutRule::move(W::StatusText, Top, W::ProgressBar, Top, 1),
        LayoutRule::move(W::StatusText, Left, W::ProgressBar, Right, 3),
        LayoutRule::stretch(W::StatusText, Right, W::OkButton, Left, -3),
        LayoutRule::end(),
    };
}

// Decided by the address's extension alone, not by the file's contents.
bool isImage(const GrabItem& item) { return FileTypeInfo::isImageExtension(FileTypeInfo::extensionOf(item.address)); }

ShareItemType itemTypeOf(const GrabItem& item)
{
    // A web page counts as a page even when its link flag is also set.
    if (item.webPage)
        return ShareItemType::Page;
    return item.link ? ShareItemType::Link : ShareItemType::File;
}

// The title of a job of one item: what it is, and for a file the desktop's name of its type.
QString singleItemTitle(const GrabItem& item)
{
    if (item.webPage)
        return QStringLiteral("Upload Web Page");
    if (item.link)
        return QStringLiteral("Upload Web Address");
    // Only the ".htm" suffix in any letter case matches here, and this check comes before the
    // image test.
    if (item.address.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
        return QStringLiteral("Upload Web Content");
    QString title = isImage(item) ? QStringLiteral("Upload Image") : QStringLiteral("Upload File");
    const FileTypeInfo type = FileTypeInfo::of(FileTypeInfo::extensionOf(item.address));
    // An extension the desktop knows nothing about leaves the plain "Upload Image" or "Upload
    // File".
    if (type.isKnown())
        title += QStringLiteral(" - ") + type.description();
    return title;
}

} // namespace

// Builds the window in two stages: the control first, then the rest. Everything after the control
// depends on the control having been made.
UploadWindow::UploadWindow(QWidget* parent)
    : QDialog(parent)
{
    ControlId::tag(this, AgentIds::Dialog::Upload);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Modal to its owner only: the progress windows of running uploads stay usable.
    setWindowModality(Qt::WindowModal);
    const auto created = ControlFactory::create<IShareUI>(ControlProgId::shareUi(), this);
    // Without a control, no children, connections or layout are made, m_control stays null, and
    // error() carries the factory's reason.
    if (!created.widget) {
        m_error = created.error;
        return;
    }
    m_controlWidget = created.widget;
    m_control = created.control;
    // The children must exist before the connects, because both slots use the upload button and
    // the extra buttons.
    createChildren();
    // String-based connects, since the control's events are matched by signature only.
    connect(m_controlWidget, SIGNAL(OnStartLoad()), this, SLOT(controlStartedLoad()));
    connect(m_controlWidget, SIGNAL(OnSaveProgress(int, QString)), this, SLOT(controlSaveProgress(int, QString)));
    applyWindowLayout();
}

// A window without a control still takes the job's title and icon, but nothing is added or
// started.
void UploadWindow::start(const GrabJob& job)
{
    m_job = job;
    setWindowTitle(titleFor(m_job));
    setWindowIcon(iconFor(m_job));
    if (m_control)
        startControl();
}

UploadWindow::~UploadWindow() = default;

// Items are sorted into three counts: links, non-page images, and everything else, web pages
// included. For example, two images and one link give "Upload 2 Image(s), 1 Link(s)". An empty job
// gives just "Upload ".
QString UploadWindow::titleFor(const GrabJob& job)
{
    if (job.items.size() == 1)
        return singleItemTitle(job.items.first());
    int files = 0;
    int images = 0;
    int links = 0;
    for (const GrabItem& item : job.items) {
        if (item.link)
            ++links;
        else if (!item.webPage && isImage(item))
            ++images;
        else
            ++files;
    }
    QStringList parts;
    if (files > 0)
        parts << QStringLiteral("%1 File(s)").arg(files);
    if (images > 0)
        parts << QStringLiteral("%1 Image(s)").arg(images);
    if (links > 0)
        parts << QStringLiteral("%1 Link(s)").arg(links);
    return QStringLiteral("Upload ") + parts.join(QStringLiteral(", "));
}

// Only a single-item job gets an icon. A web page takes the desktop's icon for ".htm" whatever its
// address.
QIcon UploadWindow::iconFor(const GrabJob& job)
{
    if (job.items.size() != 1)
        return {};
    const GrabItem& item = job.items.first();
    return FileTypeInfo::of(item.webPage ? QStringLiteral(".htm") : FileTypeInfo::extensionOf(item.address)).icon();
}

// Every child is tagged with its template identifier, so DialogTemplate::place() and the layout
// rules can find it.
void UploadWindow::createChildren()
{
    ControlId::tag(m_controlWidget.data(), ShareControl);
    m_uploadButton = ControlId::tag(new QPushButton(QStringLiteral("Upload Now"), this), OkButton);
    m_uploadButton->setDefault(true);
    auto* cancel = ControlId::tag(new QPushButton(QStringLiteral("Cancel"), this), CancelButton);
    cancel->setAutoDefault(false);
    auto* separator = ControlId::tag(new QFrame(this), Separator);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    m_status = ControlId::tag(new QLabel(this), StatusText);
    m_status->setTextFormat(Qt::PlainText);
    m_bar = ControlId::tag(new QProgressBar(this), ProgressBar);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_tagAll = ControlId::tag(new QPushButton(QStringLiteral("Tag all Files"), this), TagAll);
    m_tagAll->setAutoDefault(false);
    m_imageSettings = ControlId::tag(new QPushButton(QStringLiteral("Image Settings"), this), ImageSettings);
    m_imageSettings->setAutoDefault(false);

    const QHash<int, QWidget*> children { { ShareControl, m_controlWidget.data() }, { OkButton, m_uploadButton },
        { CancelButton, cancel }, { Separator, separator }, { ProgressBar, m_bar }, { StatusText, m_status },
        { TagAll, m_tagAll }, { ImageSettings, m_imageSettings } };
    // place() positions the children from the template and returns the window size that template
    // scales to.
    resize(DialogTemplate::place(*this, windowTemplate, children, templateSize));
    // Progress, status and the two extra buttons stay hidden until the control reports progress or
    // finishes preparing.
    for (QWidget* hidden : { static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_bar),
             static_cast<QWidget*>(m_tagAll), static_cast<QWidget*>(m_imageSettings) })
        hidden->hide();

    connect(m_uploadButton, &QPushButton::clicked, this, &UploadWindow::uploadNow);
    connect(cancel, &QPushButton::clicked, this, &UploadWindow::reject);
    // These lambdas use m_control without a check; they are only connected once the control
    // exists.
    connect(m_tagAll, &QPushButton::clicked, this, [this] { m_control->ShowTagEverything(); });
    connect(m_imageSettings, &QPushButton::clicked, this, [this] { m_control->ShowImageSettings(); });
}

void UploadWindow::startControl()
{
    const AgentSettings& settings = AgentSettings::instance();
    m_control->setFolderCache(settings.cacheFolder());
    m_control->setInitialThumbnailPath(settings.resourceFolder() + QStringLiteral("/thumb.bmp"));
    m_control->setFailedThumbnailPath(settings.resourceFolder() + QStringLiteral("/failed_thumb.bmp"));
    // Tells the control whether the job is a single item, before any item is added.
    m_control->setSingleFile(m_job.items.size() == 1);
    // Nothing is uploaded before the items are prepared, and nothing at all when none could be added.
    m_uploadButton->setEnabled(false);
    m_addedItems = 0;
    QStringList notAdded;
    for (qsizetype i = 0; i < m_job.items.size(); ++i) {
        const GrabItem& item = m_job.items[i];
        // Only the first item's note flag opens the editor.
        if (i == 0 && item.note)
            m_control->setShowEditor(true);
        const bool added = m_control->AddItem(item.address, item.name, item.savePath, item.sourceAddress,
            item.description, itemTypeOf(item), item.width, item.height);
        if (added)
            ++m_addedItems;
        else
            notAdded << (item.name.isEmpty() ? item.address : item.name);
    }
    if (!notAdded.isEmpty())
        QTimer::singleShot(0, this, [this, notAdded] { showItemsNotAdded(notAdded); });
    const QString lastFolder = SettingsStore::readSettingText(SettingsStore::rootKey(), lastFolderValue);
    // An empty stored value leaves the control's own folder choice.
    if (!lastFolder.isEmpty())
        m_control->setSelectedFolderUUID(lastFolder);
    // Start() begins the items' preparation, which the control reports back through
    // controlStartedLoad() and controlSaveProgress().
    m_control->Start();
}

void UploadWindow::applyWindowLayout()
{
    std::vector<LayoutRule> rules = windowRules();
    WidgetLayoutWindow window(this);
    applyLayout(window, rules);
}

// A window without a control has no children to lay out. Zero-sized resizes are also skipped.
void UploadWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_control && event->size().width() > 0 && event->size().height() > 0)
        applyWindowLayout();
}

void UploadWindow::showItemsNotAdded(const QStringList& names)
{
    // Window-modal and non-blocking through open(). WA_DeleteOnClose frees the box once it closes.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vistrel"),
        QStringLiteral("These items cannot be uploaded: the upload window could not take them (its item "
                       "control is missing or broken).\n\n%1")
            .arg(names.join(QLatin1Char('\n'))),
        QMessageBox::Ok, this);
    ControlId::tag(box, ItemsNotAddedMessage);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void UploadWindow::uploadNow()
{
    // Also covers a click that comes when the control took no items.
    if (m_addedItems == 0)
        return;
    // Disabled during the upload so a second click cannot start another. It is enabled again only
    // when the upload fails.
    m_uploadButton->setEnabled(false);
    if (!m_control->UploadCurrentFile()) {
        m_uploadButton->setEnabled(true);
        return;
    }
    // The folder is stored only after a successful upload, so the next window opens on it.
    SettingsStore::writeSettingText(SettingsStore::rootKey(), lastFolderValue, m_control->SelectedFolderUUID());
    accept();
}

void UploadWindow::reject()
{
    // Stops any running preparation before the dialog closes. A window without a control just
    // closes.
    if (m_control)
        m_control->CancelPrepare();
    QDialog::reject();
}

void UploadWindow::controlStartedLoad()
{
    // A new load means earlier preparation no longer counts. The upload and extra buttons wait for
    // AllPrepared again.
    m_prepared = false;
    m_uploadButton->setEnabled(false);
    m_tagAll->hide();
    m_imageSettings->hide();
}

void UploadWindow::controlSaveProgress(int progress, const QString& status)
{
    // Any other value is a percentage for the 0 to 100 bar. An empty status keeps the previous
    // text.
    if (progress == PreparationProgress::None)
        return;
    if (progress == PreparationProgress::AllPrepared) {
        m_prepared = true;
        m_uploadButton->setEnabled(m_addedItems > 0);
        m_status->hide();
        m_bar->hide();
        // "Tag all Files" only makes sense for a job of more than one item.
        m_tagAll->setVisible(m_job.items.size() > 1);
        m_imageSettings->setVisible(m_control->HasImages());
        return;
    }
    m_status->show();
    m_bar->show();
    m_bar->setValue(progress);
    if (!status.isEmpty())
        m_status->setText(status);
}
