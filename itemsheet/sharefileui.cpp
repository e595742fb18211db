/*
 * The control for one shared item. Its children are made on first show, placed from a dialog
 * template and then moved by per-kind layout rules. OpenURL decides the item's kind and starts the
 * matching preparation: a picture worker, a Word conversion or the page loader. Each preparation
 * is deferred through startSoon and stamped with a ticket, so late notices from a replaced one are
 * dropped. Results arrive as ControlNotice events or as the loader's finished signal, and
 * completed preparations post Preparation::Ready to the parent window. Until the children exist,
 * texts and the thumbnail are held in members and copied in by createChildren.
 */
#include "sharefileui.h"

#include "controls/controlnotice.h"
#include "controls/iqzhtmleditor.h"
#include "conversionworker.h"
#include "core/documentrecord.h"
#include "core/layoutengine.h"
#include "core/tagsuggestion.h"
#include "edithtmldialog.h"
#include "itemlayouts.h"
#include "itemsheetids.h"
#include "itemsheetstrings.h"
#include "pageloader.h"
#include "pictures/thumbnailmaker.h"
#include "pictureworker.h"
#include "populartagspicker.h"
#include "thumbnailbox.h"
#include "ui/controlid.h"
#include "ui/dialogtemplate.h"
#include "ui/linklabel.h"
#include "ui/palette.h"
#include "ui/widgetlayoutwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace Id = ItemSheetIds::Item;
using S = ItemSheetStrings;

namespace {

// Where each child of dialog 104 (264 x 171 units) starts, in dialog units; the rule tables move
// and stretch them from here.
const DialogTemplate::Child itemTemplate[] = {
    { Id::NameCaption, { 3, 3, 120, 8 } },
    { Id::NameBox, { 3, 12, 160, 12 } },
    { Id::SourceCaption, { 3, 28, 120, 8 } },
    { Id::SourceBox, { 3, 37, 160, 12 } },
    { Id::DescriptionCaption, { 3, 28, 120, 8 } },
    { Id::DescriptionBox, { 3, 37, 160, 58 } },
    { Id::TagsCaption, { 3, 98, 258, 8 } },
    { Id::TagsBox, { 3, 107, 160, 12 } },
    { Id::SuggestLink, { 170, 109, 28, 8 } },
    { Id::SeparatorText, { 200, 109, 4, 8 } },
    { Id::PopularTagsLink, { 206, 109, 46, 8 } },
    { Id::EditContentLink, { 178, 112, 48, 8 } },
    { Id::ThumbnailCaption, { 170, 3, 60, 8 } },
    { Id::ThumbnailList, { 170, 12, 89, 84 } },
    { Id::ProgressBar, { 3, 150, 100, 9 } },
    { Id::ProgressText, { 106, 150, 40, 8 } },
};
constexpr QSize templateSize(264, 171);

constexpr int defaultWidth = 800;
constexpr int defaultHeight = 600;
constexpr int smallestDimension = 200;
// The value of m_convertDocuments that turns Word files into pages; any other value uploads them
// as they are.
constexpr int convertWordDocuments = 1;

using Preparation = ControlNotice::Preparation;

// The page editor fills the screen's working area and may shrink to this share of it.
constexpr double smallestEditorShare = 0.3;

// How long a page may take to be prepared: the loader's limit, or VISTREL_PAGE_TIME_LIMIT_MS where
// the environment sets one (tests give up on a page that never ends sooner).
std::chrono::milliseconds pageTimeLimitFromEnvironment()
{
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue("VISTREL_PAGE_TIME_LIMIT_MS", &ok);
    // A variable that is missing, not a number, zero or negative falls back to the loader's
    // default.
    if (ok && limit > 0)
        return std::chrono::milliseconds(limit);
    return PageLoader::defaultTimeLimit;
}

}

ShareFileUI::ShareFileUI(QWidget* parent)
    : QWidget(parent)
    , m_pageTimeLimit(pageTimeLimitFromEnvironment())
{
    ControlId::tag(this, ItemSheetIds::Dialog::Item);
    // Auto-fill paints the Window role, so setting that role gives the control the pane colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::paneBackground());
    setPalette(palette);
}

// Stops every preparation so none posts to this control once it is gone; the picture worker's
// cancel detaches this control as its receiver.
ShareFileUI::~ShareFileUI() { stopWorkers(); }

void ShareFileUI::createChildren()
{
    m_nameBox = new QLineEdit(this);
    m_sourceBox = new QLineEdit(this);
    m_descriptionBox = new QPlainTextEdit(this);
    m_tagsBox = new QLineEdit(this);
    m_sourceCaption = new QLabel(S::text(S::SourceCaption), this);
    auto* suggestLink = LinkLabel::underlinedLink(S::text(S::Suggest), this);
    m_popularTagsLink = LinkLabel::underlinedLink(S::text(S::PopularTags), this);
    m_editContentLink = LinkLabel::underlinedLink(S::text(S::EditContent), this);
    m_thumbnailCaption = new QLabel(S::text(S::Thumbnail), this);
    m_thumbnailBox = new ThumbnailBox(this);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setTextVisible(false);
    m_progressText = new QLabel(S::text(S::Percent).arg(0), this);

    // The children keyed by template id; place positions each one from the matching rectangle of
    // itemTemplate.
    const QHash<int, QWidget*> children {
        { Id::NameCaption, new QLabel(S::text(S::NameCaption), this) },
        { Id::NameBox, m_nameBox },
        { Id::SourceCaption, m_sourceCaption },
        { Id::SourceBox, m_sourceBox },
        { Id::DescriptionCaption, new QLabel(S::text(S::DescriptionCaption), this) },
        { Id::DescriptionBox, m_descriptionBox },
        { Id::TagsCaption, new QLabel(S::text(S::TagsCaption), this) },
        { Id::TagsBox, m_tagsBox },
        { Id::SuggestLink, suggestLink },
        { Id::SeparatorText, new QLabel(S::text(S::LinkSeparator), this) },
        { Id::PopularTagsLink, m_popularTagsLink },
        { Id::EditContentLink, m_editContentLink },
        { Id::ThumbnailCaption, m_thumbnailCaption },
        { Id::ThumbnailList, m_thumbnailBox },
        { Id::ProgressBar, m_progressBar },
        { Id::ProgressText, m_progressText },
    };
    DialogTemplate::place(*this, itemTemplate, children, templateSize);
    // Texts written before the children existed wait in m_texts. They are copied into the boxes
    // and the buffer is emptied, because readText and writeText use the boxes from here on.
    m_nameBox->setText(m_texts[size_t(Field::Name)]);
    m_sourceBox->setText(m_texts[size_t(Field::Source)]);
    m_descriptionBox->setPlainText(m_texts[size_t(Field::Description)]);
    m_tagsBox->setText(m_texts[size_t(Field::Tags)]);
    m_texts = {};
    // Settings that arrived before the children are applied here too: the popular tags link, the
    // thumbnail and the picture's error tooltip.
    m_popularTagsLink->setEnabled(!m_popularTags.isEmpty());
    if (!m_thumbnailPicture.isEmpty())
        m_thumbnailBox->showPicture(m_thumbnailPicture);
    m_thumbnailBox->setToolTip(m_pictureError);
    // Set before applyKindLayout runs, since it returns early while this is false.
    m_childrenMade = true;

    // The control may be visible already: every child is shown or hidden explicitly.
    for (QWidget* child : children)
        child->show();
    // Then the kind-specific children are hidden again where the current kind does not use them.
    showKindChildren();

    connect(suggestLink, &LinkLabel::clicked, this, &ShareFileUI::suggestTags);
    connect(m_editContentLink, &LinkLabel::clicked, this, &ShareFileUI::ShowEditor);
    // Clicks on the thumbnail are caught by eventFilter, which opens the page editor.
    m_thumbnailBox->installEventFilter(this);
    connect(m_popularTagsLink, &LinkLabel::clicked, this, &ShareFileUI::pickPopularTags);
    applyKindLayout();
}

void ShareFileUI::showKindChildren()
{
    // Shown only for the kinds that use them.
    const bool link = m_kind == ItemKind::Link;
    const bool picture = m_kind == ItemKind::Picture;
    const bool page = m_kind == ItemKind::Page;
    // Only links show the source box; pictures and pages share the thumbnail, and only pages can
    // be edited.
    m_sourceCaption->setVisible(link);
    m_sourceBox->setVisible(link);
    m_thumbnailCaption->setVisible(picture || page);
    m_thumbnailBox->setVisible(picture || page);
    m_editContentLink->setVisible(page);
    // Ends with the page state, which hides the progress bar for any kind but a page.
    showPageState();
}

void ShareFileUI::showPageState()
{
    const bool page = m_kind == ItemKind::Page;
    // While a page is busy, neither the edit link nor the thumbnail can open the editor.
    m_editContentLink->setEnabled(!m_pageBusy);
    m_thumbnailBox->setEnabled(!m_pageBusy);
    m_progressBar->setVisible(page && m_pageBusy);
    m_progressBar->setValue(m_pageProgress);
    // After a failure the text stays visible with the reason, because pageDone puts the error into
    // the status text; after a success both are empty and the label hides.
    m_progressText->setVisible(page && (m_pageBusy || !m_pageError.isEmpty()));
    m_progressText->setText(m_pageStatusText);
    // A longer status or the reason a page failed widens the label to the right.
    if (m_progressText->fontMetrics().horizontalAdvance(m_pageStatusText) > m_progressText->width())
        m_progressText->adjustSize();
    // A failure reason also replaces the thumbnail's tooltip.
    if (!m_pageError.isEmpty())
        m_thumbnailBox->setToolTip(m_pageError);
}

void ShareFileUI::showThumbnail(const QString& path)
{
    // Before the children exist, the path is kept and createChildren shows it.
    if (m_childrenMade)
        m_thumbnailBox->showPicture(path);
    else
        m_thumbnailPicture = path;
}

void ShareFileUI::applyKindLayout()
{
    if (!m_childrenMade)
        return;
    std::vector<LayoutRule> rules = ItemLayouts::rules(m_kind);
    WidgetLayoutWindow window(this);
    // The rules for the current kind move and stretch the children that the template placed.
    applyLayout(window, rules);
}

void ShareFileUI::showEvent(QShowEvent* event)
{
    // Children are made on first show, so a control that is never shown creates none of them.
    if (!m_childrenMade)
        createChildren();
    QWidget::showEvent(event);
}

void ShareFileUI::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A zero width or height skips the rules.
    if (event->size().width() > 0 && event->size().height() > 0)
        applyKindLayout();
}

bool ShareFileUI::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the thumbnail of any kind but a picture calls ShowEditor, which refuses
    // anything but an idle, saved page. The event is passed on, not consumed.
    if (watched == m_thumbnailBox && event->type() == QEvent::MouseButtonRelease && m_kind != ItemKind::Picture)
        ShowEditor();
    return QWidget::eventFilter(watched, event);
}

bool ShareFileUI::event(QEvent* event)
{
    // Workers carry the ticket in wParam, and each handler drops a stale one. Every ControlNotice
    // is consumed, even one with another id.
    if (const ControlNotice* notice = ControlNotice::from(event)) {
        if (notice->id() == ControlNotice::ImageDoneNotice)
            pictureDone(notice->wParam());
        else if (notice->id() == ControlNotice::ConversionDoneNotice)
            conversionDone(notice->wParam(), notice->conversion());
        return true;
    }
    return QWidget::event(event);
}

void ShareFileUI::reportPrepare(Preparation preparation)
{
    ControlNotice::postPreparation(m_parentWindow, preparation);
}

void ShareFileUI::OpenURL()
{
    // Started goes out first. Ready follows at once for links and unconverted files, and later
    // from the done handlers for the other kinds.
    reportPrepare(Preparation::Started);
    // One preparation at a time: an earlier one still running is stopped and forgotten.
    stopWorkers();
    // The new ticket makes notices and deferred starts of the stopped preparation stale.
    ++m_ticket;
    const ItemKind::Kind kind = ItemKind::decide(m_url, m_isPage, m_isLink);
    m_kind = kind;

    // Before the children exist, createChildren shows the right ones itself.
    if (m_childrenMade)
        showKindChildren();
    switch (kind) {
    case ItemKind::Link:
        reportPrepare(Preparation::Ready);
        break;
    case ItemKind::Picture:
        startPicture();
        break;
    case ItemKind::Page:
        // The page shows as loading at once; the editor (and Qt WebEngine with the first one) is made
        // once the window around the item has been shown.
        pageStarted();
        startSoon([this] { startPage(); });
        break;
    case ItemKind::OtherFile:
        if (ItemKind::isWordDocument(m_url) && m_convertDocuments == convertWordDocuments)
            startConversion();
        else
            reportPrepare(Preparation::Ready);
        break;
    }
    applyKindLayout();
}

void ShareFileUI::startPicture()
{
    // An initial thumbnail given from outside shows while the picture is prepared.
    if (!m_initialThumbnailPath.isEmpty())
        showThumbnail(m_initialThumbnailPath);
    // A later pass starts from the original file: a save path this control prepared earlier is put
    // back to the path it replaced, so the cache copy is not shrunk again.
    if (!m_preparedSavePath.isEmpty() && m_savePath == m_preparedSavePath)
        m_savePath = m_savePathBeforePreparation;

    PictureJob job;
    job.url = m_url;
    job.savePath = m_savePath;
    job.folderCache = m_folderCache;
    job.thumbnailBasePath = m_thumbnailBasePath;
    job.scaleToSize = m_scaleToSize;
    // Assigning destroys an earlier worker, whose destructor cancels it; the new one posts
    // ImageDoneNotice with this ticket.
    m_pictureWorker = std::make_unique<PictureWorker>(job, this, m_ticket);
    startSoon([worker = m_pictureWorker.get()] { worker->start(); });
}

void ShareFileUI::pictureDone(qintptr ticket)
{
    // Stale tickets, and notices that arrive when no worker is held, are dropped.
    if (ticket != m_ticket || !m_pictureWorker)
        return;
    // take marks the job as claimed, so a later cancel leaves its files to this control.
    const PictureJob& job = m_pictureWorker->take();
    m_pictureError = job.error;
    // The side files are made once per item: a later pass (new image settings) finds them made and
    // keeps what the first pass found.
    if (m_thumbnailBasePath.isEmpty())
        m_thumbnailResult = job.thumbnailResult;
    if (!job.scalingFailed) {
        // When the job shrank the picture, the cache copy becomes the upload and the path it
        // replaced is remembered for the next pass.
        if (job.savePath != m_savePath) {
            m_savePathBeforePreparation = m_savePath;
            m_savePath = job.savePath;
        }
        // A file an earlier pass prepared is not uploaded any more.
        if (!m_preparedSavePath.isEmpty() && m_preparedSavePath != m_savePath)
            QFile::remove(m_preparedSavePath);
        // Only a file the job wrote counts as prepared; a picture kept as it is leaves this empty,
        // so the removal above never touches the source.
        m_preparedSavePath = job.madeSavePath ? job.savePath : QString();
        m_thumbnailBasePath = job.thumbnailBasePath;
        m_width = job.size.width();
        m_height = job.size.height();
    }

    // The failed picture by default. With AlreadyFits the upload itself is shown; with Written the
    // thumbnail is shown when it exists on disk, and the upload otherwise.
    QString picture = m_failedThumbnailPath;
    if (job.scalingFailed) {
        // Shown as failed although side files of an earlier pass may exist.
    } else if (m_thumbnailResult == ThumbnailMaker::AlreadyFits) {
        picture = m_savePath;
    } else if (m_thumbnailResult == ThumbnailMaker::Written) {
        const QString thumbnail = m_thumbnailBasePath + QStringLiteral(".qz_thumb");
        picture = QFileInfo::exists(thumbnail) ? thumbnail : m_savePath;
    }
    showThumbnail(picture);
    if (m_childrenMade)
        m_thumbnailBox->setToolTip(m_pictureError);
    reportPrepare(Preparation::Ready);
}

void ShareFileUI::startConversion()
{
    m_conversionError.clear();
    // The conversion worker posts ConversionDoneNotice with this ticket.
    m_conversionWorker = std::make_unique<ConversionWorker>(m_url, m_folderCache, this, m_ticket);
    startSoon([worker = m_conversionWorker.get()] { worker->start(); });
}

void ShareFileUI::conversionDone(qintptr ticket, ControlNotice::Conversion conversion)
{
    if (ticket != m_ticket || !m_conversionWorker)
        return;
    if (conversion == ControlNotice::Conversion::Converted) {
        // The converted page is uploaded in place of the Word file.
        m_savePath = m_conversionWorker->outputPath();
        m_url = m_savePath;
        m_conversionError.clear();
        m_kind = ItemKind::Page;
        if (m_childrenMade)
            showKindChildren();
        // Started at once, since this already runs from a notice in the event loop.
        startPage();
        applyKindLayout();
        return;
    }
    // Any other outcome keeps the Word file as the upload and stores the reason.
    m_conversionError = m_conversionWorker->error();
    reportPrepare(Preparation::Ready);
}

void ShareFileUI::startPage()
{
    // The loader is made once and reused for every later page and for each re-render after an
    // edit.
    if (!m_pageLoader) {
        m_pageLoader = new PageLoader(this);
        connect(m_pageLoader, &PageLoader::started, this, &ShareFileUI::pageStarted);
        connect(m_pageLoader, &PageLoader::loadProgress, this, [this](int percent) { pageProgress(percent, {}); });
        connect(m_pageLoader, &PageLoader::saveProgress, this, &ShareFileUI::pageProgress);
        connect(m_pageLoader, &PageLoader::finished, this, &ShareFileUI::pageDone);
    }
    // The limit is set on every start, so one given through setPageTimeLimit after the first page
    // still takes effect.
    m_pageLoader->setTimeLimit(m_pageTimeLimit);
    if (!m_initialThumbnailPath.isEmpty())
        showThumbnail(m_initialThumbnailPath);
    // The side files are named after the save path without its extension, and pageDone looks for
    // the thumbnail under this same base.
    m_thumbnailBasePath = ItemKind::withoutExtension(m_savePath);
    m_pageError.clear();
    const QString sourceUrl = readText(Field::Source);
    // Started at once: its progress shows in the item while it runs.
    pageStarted();
    // The request fields in order: address, source address, save path, m_isPage as isUrl, and the
    // side-file base.
    m_pageLoader->load({ m_url, sourceUrl, m_savePath, m_isPage, m_thumbnailBasePath });
}

void ShareFileUI::pageStarted()
{
    // Resets to 0% and marks the page busy, which disables the edit link and the thumbnail. It is
    // called from OpenURL, from startPage, on the loader's started signal and after an edit.
    m_pageBusy = true;
    m_pageProgress = 0;
    m_pageStatusText = S::text(S::Percent).arg(0);
    if (m_childrenMade)
        showPageState();
}

void ShareFileUI::pageProgress(int percent, const QString& status)
{
    // Progress that arrives after stopWorkers or pageDone is ignored.
    if (!m_pageBusy)
        return;
    // A negative percent leaves the bar where it was, but it still appears in the text.
    if (percent >= 0)
        m_pageProgress = percent;
    // Without a status only the percent shows; with 40 and a status, PageLoadStatus gets 40 and
    // then that status.
    m_pageStatusText
        = status.isEmpty() ? S::text(S::Percent).arg(percent) : S::text(S::PageLoadStatus).arg(percent).arg(status);
    if (m_childrenMade)
        showPageState();
}

void ShareFileUI::pageDone(bool ok, bool cardWritten, const QString& error)
{
    // A success clears both the error and the status text, so the label hides; a failure puts the
    // formatted reason in both.
    m_pageBusy = false;
    m_pageError = ok ? QString() : S::text(S::PageNotPrepared).arg(error);
    m_pageStatusText = m_pageError;
    const QString thumbnail = m_thumbnailBasePath + QStringLiteral(".qz_thumb");
    // The thumbnail appears only when the card files were written; otherwise the failed picture
    // shows.
    showThumbnail(cardWritten ? thumbnail : m_failedThumbnailPath);
    if (m_childrenMade)
        showPageState();
    reportPrepare(Preparation::Ready);
}

void ShareFileUI::startSoon(std::function<void()> start)
{
    // A window that asks for many items is shown before their preparation competes with it for the
    // processor: the worker starts once the GUI thread is back in its event loop, unless this
    // preparation has been stopped or replaced by then.
    m_startPending = true;
    QTimer::singleShot(0, this, [this, ticket = m_ticket, start = std::move(start)] {
        // Both checks are needed: stopWorkers clears the flag without a new ticket, and OpenURL
        // changes the ticket.
        if (ticket != m_ticket || !m_startPending)
            return;
        m_startPending = false;
        start();
    });
}

void ShareFileUI::stopWorkers()
{
    // Clearing the flag drops a deferred start that has not run yet.
    m_startPending = false;
    if (m_pageLoader)
        m_pageLoader->stop();
    // Busy is cleared here because the loader's stop sends no finished signal.
    m_pageBusy = false;
    // Only cancelled here; the worker object stays until the next startPicture or the destructor
    // replaces it.
    if (m_pictureWorker)
        m_pictureWorker->cancel();
    if (m_conversionWorker)
        m_conversionWorker->stopAndWait();
}

void ShareFileUI::suggestTags()
{
    // Tags are suggested from the name and merged into those already typed.
    const QString suggestion = TagSuggestion::suggestTags(readText(Field::Name));
    if (!suggestion.isEmpty()) {
        writeText(Field::Tags, TagSuggestion::mergeTags(readText(Field::Tags), suggestion));
        return;
    }
    // When there is nothing to suggest, the user is told in a box over the window.
    QMessageBox::information(window(), S::text(S::ProductName), S::text(S::NothingToSuggest));
}

void ShareFileUI::pickPopularTags()
{
    // Picks are appended after the typed tags with a separator: "art" plus a pick of "red, " gives
    // "art, red, ". Picking nothing leaves the box unchanged.
    QString tags = readText(Field::Tags).trimmed();
    if (!tags.isEmpty())
        tags += QStringLiteral(", ");
    const QString picked = PopularTagsPicker::pick(m_popularTags, this);
    if (!picked.isEmpty())
        writeText(Field::Tags, tags + picked);
}

QLineEdit* ShareFileUI::lineBox(Field field) const
{
    switch (field) {
    case Field::Name:
        return m_nameBox;
    case Field::Source:
        return m_sourceBox;
    case Field::Tags:
        return m_tagsBox;
    // Description is a plain text box, not a line box, so readText and writeText handle it
    // separately.
    default:
        return nullptr;
    }
}

QString ShareFileUI::readText(Field field) const
{
    // Before createChildren, the texts live in m_texts, indexed by Field.
    if (!m_childrenMade)
        return m_texts[size_t(field)];
    if (field == Field::Description)
        return m_descriptionBox ? m_descriptionBox->toPlainText() : QString();
    const QLineEdit* box = lineBox(field);
    return box ? box->text() : QString();
}

void ShareFileUI::writeText(Field field, const QString& text)
{
    if (!m_childrenMade)
        m_texts[size_t(field)] = text;
    else if (field == Field::Description && m_descriptionBox)
        m_descriptionBox->setPlainText(text);
    else if (QLineEdit* box = lineBox(field))
        box->setText(text);
}

// For a link, the upload is the address typed in the source box, not a file.
QString ShareFileUI::SavePath() const { return m_isLink ? readText(Field::Source) : m_savePath; }

void ShareFileUI::setSavePath(const QString& savePath)
{
    m_savePath = savePath;
    // A path set from outside is not one this control prepared, so pictureDone never removes it.
    m_preparedSavePath.clear();
}

void ShareFileUI::SetDimension(int width, int height)
{
    // Zero means unknown and takes the default, and a nonzero value below 200 is raised: 0 x 0
    // gives 800 x 600, and 150 x 1000 gives 200 x 1000.
    m_width = width == 0 ? defaultWidth : qMax(width, smallestDimension);
    m_height = height == 0 ? defaultHeight : qMax(height, smallestDimension);
}

QString ShareFileUI::DocumentDetails() const
{
    DocumentRecord record;
    const QString name = readText(Field::Name);
    // The name gets the save path's extension; an empty name leaves the record's name unset.
    if (!name.isEmpty())
        record.name = name + ItemKind::extension(m_savePath);
    record.description = readText(Field::Description);
    record.sourceAddress = readText(Field::Source);
    record.tags = readText(Field::Tags);
    // These come from SetDimension or from the last picture prepared.
    record.width = m_width;
    record.height = m_height;
    return record.toText();
}

bool ShareFileUI::IsImage() const { return ItemKind::isImage(m_url); }

bool ShareFileUI::ShowEditor()
{
    // Only a page that has been saved can be edited, and only in one editor at a time.
    if (m_kind != ItemKind::Page || m_pageBusy || m_savePath.isEmpty() || !QFileInfo::exists(m_savePath))
        return false;
    // A second request brings the open editor forward instead of making another.
    if (m_pageEditor) {
        m_pageEditor->raise();
        m_pageEditor->activateWindow();
        return true;
    }
    auto* dialog = new EditHtmlDialog(this);
    // Without an editor inside, the reason is kept as the page error and the dialog is deleted.
    if (!dialog->editor()) {
        m_pageError = S::text(S::EditorMissing).arg(dialog->error());
        delete dialog;
        return false;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // The editor covers the screen's working area and can shrink to 30% of it in each direction.
    dialog->setMaximumSize(area.size());
    dialog->setMinimumSize(area.size() * smallestEditorShare);
    dialog->setGeometry(area);
    const QString sourceUrl = readText(Field::Source);
    dialog->editor()->setSourceURL(sourceUrl);
    // The editor opens the saved copy at the save path, with the source address set beforehand.
    dialog->editor()->GotoURL(m_savePath, true, false, false, false, {});
    connect(dialog, &EditHtmlDialog::saveClicked, this, &ShareFileUI::editorSave);
    connect(dialog, &QDialog::finished, this, &ShareFileUI::editorClosed);
    connect(dialog->editorWidget(), SIGNAL(saveFinished(bool, QString)), this, SLOT(editorSaved(bool, QString)));
    m_pageEditor = dialog;
    // Modal for the window around this item; the call returns at once.
    dialog->open();
    return true;
}

void ShareFileUI::setPageTimeLimit(std::chrono::milliseconds limit) { m_pageTimeLimit = limit; }

EditHtmlDialog* ShareFileUI::pageEditor() const { return m_pageEditor; }

void ShareFileUI::editorSave()
{
    IQZHTMLEditor* editor = m_pageEditor->editor();
    // Closed by the end of the save; nothing to save closes at once.
    if (!editor->IsDirty() || !editor->SaveAs(m_savePath, false))
        m_pageEditor->accept();
}

void ShareFileUI::editorSaved(bool ok, const QString& reason)
{
    if (!m_pageEditor)
        return;
    // A successful save closes the editor as accepted, which makes editorClosed render the card
    // again.
    if (ok) {
        m_pageEditor->accept();
        return;
    }
    // The editor stays open with the user's changes.
    auto* box = new QMessageBox(QMessageBox::Warning, S::text(S::ProductName), S::text(S::PageSaveFailed).arg(reason),
        QMessageBox::Ok, m_pageEditor);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ShareFileUI::editorClosed(int result)
{
    // Only an accepted close re-renders. That includes closing with nothing to save, since
    // editorSave accepts then too.
    if (result != QDialog::Accepted || !m_pageLoader)
        return;
    // The card is made again from the page as saved.
    pageStarted();
    // A render only: with no source address, no save path and isUrl false, nothing is saved again
    // and only the side files are written.
    m_pageLoader->load({ m_savePath, {}, {}, false, m_thumbnailBasePath });
}

void ShareFileUI::setPopularTags(const QString& tags)
{
    m_popularTags = tags;
    // Before the children exist, createChildren enables the link from m_popularTags.
    if (m_childrenMade)
        m_popularTagsLink->setEnabled(!tags.isEmpty());
}
