/*
 * Shows one upload run: a status line, a progress bar, byte counts, a thumbnail of the item being
 * sent, one list row per document, and a line linking to the target folder. The run's signals,
 * connected in followRun, drive applyStatus, applyItem, applyProgress, askRetry, applyFinish and
 * workerEnded. The window answers back through answerRetry and cancel, and detaches itself from
 * the run when it is destroyed. After the first progress report a timer fades the window out and
 * minimises it, but an open question stops or blocks that. Once a result is set the Cancel button
 * becomes Close, and closing stores the auto-close checkbox in the settings.
 */
#include "windows/progresswindow.h"

#include "core/agentsettings.h"
#include "core/documentrecord.h"
#include "core/settingsstore.h"
#include "service/agentstrings.h"
#include "service/uploadjob.h"
#include "service/uploadrun.h"
#include "ui/browserlauncher.h"
#include "ui/controlid.h"
#include "ui/linklabel.h"
#include "ui/palette.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The settings value under the root key that remembers the auto-close checkbox; nonzero means
// checked.
const QString autoCloseValue = QStringLiteral("Upload_AutoClose");
// Edge of the square thumbnail label in pixels. It is also the largest recorded size at which a
// picture is loaded as its own thumbnail.
constexpr int thumbnailSide = 100;

// Maps the run's item states onto row states; Failed, and any value the switch does not list,
// become Failed.
ProgressWindow::RowState rowStateOf(UploadObserver::ItemState state)
{
    switch (state) {
    case UploadObserver::ItemState::Uploading:
        return ProgressWindow::Uploading;
    case UploadObserver::ItemState::Uploaded:
        return ProgressWindow::Uploaded;
    case UploadObserver::ItemState::Failed:
        break;
    }
    return ProgressWindow::Failed;
}

}

ProgressWindow::ProgressWindow(UploadRun& run, TokenSource currentToken, QWidget* parent)
    : QDialog(parent)
    , m_run(&run)
    , m_folderId(run.job().folderId())
    , m_folderName(run.job().folderName())
    , m_currentToken(std::move(currentToken))
    , m_names(run.job().documentNames())
    , m_currentName(m_names.value(0))
{
    // Copied before the worker starts: from then on the worker owns the items.
    // The size in the document record is the uploaded picture's: a small one is shown itself.
    for (const UploadJob::Item& item : run.job().items()) {
        DocumentRecord document;
        document.fromText(item.documentText);
        m_thumbnailSources.append(
            { item.filePath, item.thumbnailBasePath, item.isLink, document.width, document.height });
    }

    setWindowTitle(QStringLiteral("Uploading"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    buildControls();

    m_minimiseTimer.setSingleShot(true);
    m_minimiseTimer.setInterval(minimiseDelayMs);
    connect(&m_minimiseTimer, &QTimer::timeout, this, &ProgressWindow::startFade);
    // The fade takes the window's opacity from 1 to 0. At its end the opacity is restored before
    // minimising, so the window comes back fully visible, and the window is not minimised at all
    // if a question came up in the meantime.
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(fadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        setWindowOpacity(1.0);
        if (!isAsking())
            showMinimized();
    });
    // Connected last, once every control that the handlers touch exists.
    followRun();
}

ProgressWindow::~ProgressWindow()
{
    // If the run still exists, it is told to stop reporting to this view.
    if (m_run)
        m_run->detachView();
    // Answered by the run already; the questions must not report to a window half gone.
    dropQuestion(m_retryQuestion);
    dropQuestion(m_cancelQuestion);
}

void ProgressWindow::followRun()
{
    connect(m_run, &UploadRun::statusReported, this, &ProgressWindow::applyStatus);
    connect(m_run, &UploadRun::itemReported, this,
        [this](int item, UploadObserver::ItemState state, const QString& timeText, const QString& statusText) {
            applyItem(item, rowStateOf(state), timeText, statusText);
        });
    connect(m_run, &UploadRun::progressReported, this, &ProgressWindow::applyProgress);
    connect(m_run, &UploadRun::retryAsked, this, &ProgressWindow::askRetry);
    connect(m_run, &UploadRun::finishReported, this, &ProgressWindow::applyFinish);
    connect(m_run, &UploadRun::workerEnded, this, &ProgressWindow::workerEnded);
}

void ProgressWindow::buildControls()
{
    m_status = ControlId::tag(new QLabel(QStringLiteral("Preparing...")), StatusLine);
    m_status->setTextFormat(Qt::PlainText);
    m_bar = ControlId::tag(new QProgressBar, ProgressBar);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bytes = ControlId::tag(new QLabel(QStringLiteral("0kb")), ByteCounts);
    m_thumbnail = ControlId::tag(new QLabel, Thumbnail);
    m_thumbnail->setFixedSize(thumbnailSide, thumbnailSide);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->hide();
    m_list = buildItemList();
    m_autoClose = ControlId::tag(new QCheckBox(QStringLiteral("Close when finished uploading")), AutoClose);
    // The checkbox starts from the stored setting, and is unchecked when nothing is stored
    // (default 0).
    m_autoClose->setChecked(SettingsStore::readSettingNumber(SettingsStore::rootKey(), autoCloseValue, 0) != 0);

    m_minimiseButton = ControlId::tag(new QPushButton(QStringLiteral("Continue Minimized")), ContinueMinimized);
    // Neither button is auto-default, so Enter triggers neither of them during the upload; Close
    // becomes the default only at the finish.
    m_minimiseButton->setAutoDefault(false);
    connect(m_minimiseButton, &QPushButton::clicked, this, &ProgressWindow::startFade);
    m_cancelButton = ControlId::tag(new QPushButton(QStringLiteral("Cancel")), CancelButton);
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressWindow::cancelOrClose);

    auto* top = new QGridLayout;
    top->addWidget(m_status, 0, 0);
    top->addWidget(m_bar, 1, 0);
    top->addWidget(m_bytes, 2, 0);
    top->addWidget(m_thumbnail, 0, 1, 3, 1);
    top->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_autoClose);
    buttons->addStretch();
    buttons->addWidget(m_minimiseButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(buildFolderLine());
    layout->addLayout(buttons);
    resize(520, 360);
}

QTreeWidget* ProgressWindow::buildItemList()
{
    auto* list = ControlId::tag(new QTreeWidget, ItemList);
    list->setColumnCount(3);
    list->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Time"), QStringLiteral("Status") });
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(16, 16));
    // Every row starts as Waiting. The state is also stored in the name column's user role, next
    // to the icon.
    for (const QString& name : std::as_const(m_names)) {
        auto* row = new QTreeWidgetItem(list, { name });
        row->setIcon(NameColumn, rowIcon(Waiting));
        row->setData(NameColumn, Qt::UserRole, int(Waiting));
    }
    // The time and the status always fit their texts (as wide as their headings at first); the name
    // column takes the rest of the width and follows the window's size, so no status is ever cut.
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(StatusColumn, QHeaderView::ResizeToContents);
    return list;
}

QLayout* ProgressWindow::buildFolderLine()
{
    auto* picture = ControlId::tag(new LinkLabel, Picture);
    picture->setPixmap(ProgressWindow::picture(QStringLiteral("folderbadge")));
    connect(picture, &LinkLabel::clicked, this, &ProgressWindow::openCommunityPage);
    auto* visit = ControlId::tag(new QLabel(QStringLiteral("To visit this Vistrel folder now")), VisitText);
    auto* click = ControlId::tag(new QLabel(QStringLiteral("Click")), ClickText);
    m_folderLink = ControlId::tag(new LinkLabel(m_folderName), FolderLink);
    m_folderLink->setTextFormat(Qt::PlainText);
    m_folderLink->setColor(Palette::linkBlue());
    m_folderLink->setUnderline(true);
    connect(m_folderLink, &LinkLabel::clicked, this, &ProgressWindow::openFolderPage);

    auto* line = new QHBoxLayout;
    line->addWidget(picture);
    line->addWidget(visit);
    line->addWidget(click);
    line->addWidget(m_folderLink);
    line->addStretch();
    return line;
}

QIcon ProgressWindow::rowIcon(RowState state)
{
    // Indexed by RowState, so the order of these names must follow the enum's values.
    static const char* const names[] = { "waiting", "uploading", "uploaded", "failed" };
    return QIcon(picture(QString::fromLatin1(names[state])));
}

QPixmap ProgressWindow::picture(const QString& name)
{
    // Pictures are read from the application's resources under the progress prefix.
    return QPixmap(QStringLiteral(":/progress/") + name + QStringLiteral(".png"));
}

int ProgressWindow::percentage(qint64 bytesSoFar, qint64 totalBytes)
{
    // A total of zero or less counts as complete and gives 100. Otherwise, for example, 512 of
    // 2048 bytes gives 25; the result is clamped into 0..100.
    if (totalBytes <= 0)
        return 100;
    return int(std::clamp<qint64>(bytesSoFar * 100 / totalBytes, 0, 100));
}

QString ProgressWindow::byteText(qint64 bytesSoFar, qint64 totalBytes)
{
    const QString of = AgentStrings::text(AgentStrings::Of);
    // Totals above 1023 bytes are shown in whole kilobytes, both rounded down. For example, 1536
    // of 4096 bytes reads "1kb", the Of text, "4kb (37%)".
    const QString counts = totalBytes > 1023
        ? QStringLiteral("%1kb %2 %3kb").arg(QString::number(bytesSoFar / 1024), of, QString::number(totalBytes / 1024))
        : QStringLiteral("%1 bytes %2 %3 bytes").arg(QString::number(bytesSoFar), of, QString::number(totalBytes));
    return counts + QStringLiteral(" (%1%)").arg(percentage(bytesSoFar, totalBytes));
}

void ProgressWindow::showThumbnail(int item, int width, int height)
{
    QPixmap pixmap;
    if (item >= 0 && item < m_thumbnailSources.size()) {
        const ThumbnailSource& source = m_thumbnailSources.at(item);
        // A side file next to the base path comes first. Otherwise the picture itself is loaded,
        // but only when it is not a link and its recorded width is positive and both recorded
        // sides fit the thumbnail square.
        const QString sideFile = source.basePath + QStringLiteral(".qz_thumb");
        if (!source.basePath.isEmpty() && QFileInfo(sideFile).isFile())
            pixmap.load(sideFile);
        else if (!source.isLink && width > 0 && width <= thumbnailSide && height <= thumbnailSide)
            pixmap.load(source.filePath);
    }
    // When no picture was loaded, including for an item index outside the list, the thumbnail is
    // hidden.
    if (pixmap.isNull()) {
        m_thumbnail->hide();
        return;
    }
    // A side file larger than the square is scaled down to fit it, keeping its aspect ratio.
    if (pixmap.width() > thumbnailSide || pixmap.height() > thumbnailSide)
        pixmap = pixmap.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_thumbnail->setPixmap(pixmap);
    m_thumbnail->show();
}

void ProgressWindow::applyStatus(const QString& text)
{
    // Once a cancel is confirmed, the status line keeps the cancelled text.
    if (!m_cancelled)
        m_status->setText(text);
}

void ProgressWindow::applyItem(int item, RowState state, const QString& timeText, const QString& statusText)
{
    QTreeWidgetItem* row = m_list->topLevelItem(item);
    // A report for an index that has no row is ignored.
    if (!row)
        return;
    row->setIcon(NameColumn, rowIcon(state));
    row->setData(NameColumn, Qt::UserRole, int(state));
    row->setText(TimeColumn, timeText);
    row->setText(StatusColumn, statusText); // the time and status columns fit themselves
    m_list->scrollToItem(row);
    // Only an Uploading report moves the current name, which the title shows, and the thumbnail.
    if (state == Uploading) {
        m_currentName = m_names.value(item);
        const ThumbnailSource source = m_thumbnailSources.value(item);
        showThumbnail(item, source.width, source.height);
    }
}

void ProgressWindow::applyProgress(qint64 bytesSoFar, qint64 totalBytes)
{
    // Nothing new is no news, except for a job of empty files, which never gets further than 0.
    if (m_result || (bytesSoFar == m_bytesSoFar && totalBytes != 0))
        return;
    // The minimise timer is started by the first counted progress only, so later progress does not
    // push it back.
    if (!m_progressSeen) {
        m_progressSeen = true;
        m_minimiseTimer.start();
    }
    m_bytesSoFar = bytesSoFar;
    const int percent = percentage(bytesSoFar, totalBytes);
    m_bar->setValue(percent);
    m_bytes->setText(byteText(bytesSoFar, totalBytes));
    setWindowTitle(QStringLiteral("%1% %2 - %3")
                       .arg(QString::number(percent), AgentStrings::text(AgentStrings::UploadedWord), m_currentName));
}

void ProgressWindow::askRetry()
{
    // The question needs the window in full view, so a pending or running fade is stopped first.
    m_minimiseTimer.stop();
    stopFade();
    showNormal();
    // The run holds one question at a time.
    if (m_retryQuestion)
        return;
    m_retryQuestion = newQuestion(QStringLiteral("Upload Error"), AgentStrings::text(AgentStrings::UploadErrorRetry),
        QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Retry,
        &ProgressWindow::retryAnswered);
    showQuestion(m_retryQuestion);
}

void ProgressWindow::retryAnswered(bool retry)
{
    if (m_run)
        m_run->answerRetry(retry);
}

void ProgressWindow::applyFinish(bool allUploaded, bool cancelled, const QString& finalText)
{
    // Once a result is set, any later finish report, including the one workerEnded may send, is
    // ignored.
    if (m_result)
        return;
    // Nothing is left to cancel.
    dropQuestion(m_cancelQuestion);
    m_minimiseTimer.stop();
    stopFade();
    // Set now so that the Close button, Escape and the folder link all close with this result.
    m_result = allUploaded ? QDialog::Accepted : QDialog::Rejected;
    m_cancelButton->setText(QStringLiteral("Close"));
    m_cancelButton->setEnabled(true);
    // Enter closes the finished window; the focus does not fall to the list when the button that
    // had it goes.
    m_cancelButton->setDefault(true);
    m_cancelButton->setFocus();
    m_minimiseButton->hide();

    // Auto-close happens only on full success. The checkbox is stored here because this close does
    // not pass through cancelOrClose.
    if (allUploaded && m_autoClose->isChecked()) {
        storeAutoClose();
        closeWithResult(QDialog::Accepted);
        return;
    }
    // A run that ended incomplete after a cancel closes at once, as rejected.
    if (!allUploaded && (m_cancelled || cancelled)) {
        closeWithResult(QDialog::Rejected);
        return;
    }
    // Shown in normal size so the user sees the outcome, with the bar gone after full success.
    if (allUploaded)
        m_bar->hide();
    showNormal();
    if (!m_cancelled)
        m_status->setText(finalText);
    setWindowTitle(finalText);
}

void ProgressWindow::workerEnded(bool cancelled)
{
    // A worker that ends without a finish report is treated as a failed finish.
    if (!m_result)
        applyFinish(false, cancelled, AgentStrings::text(AgentStrings::UploadFailed));
}

// Escape and the title-bar close take the same path as the Cancel button.
void ProgressWindow::reject() { cancelOrClose(); }

void ProgressWindow::cancelOrClose()
{
    // After a confirmed cancel, and before the finish arrives, pressing the button does nothing.
    if (m_result) {
        storeAutoClose();
        closeWithResult(*m_result);
    } else if (!m_cancelled) {
        confirmCancel();
    }
}

void ProgressWindow::confirmCancel()
{
    // The window stays in view while the user reads its question: a window minimised under its
    // own modal question could not be used again.
    m_minimiseTimer.stop();
    stopFade();
    if (isMinimized())
        showNormal();
    // A cancel question that is already open is brought forward instead of making a second one.
    if (m_cancelQuestion) {
        showQuestion(m_cancelQuestion);
        return;
    }
    m_cancelQuestion = newQuestion(QStringLiteral("Cancel Upload"),
        QStringLiteral("Are you sure you would like to cancel this upload?"), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes, QMessageBox::No, &ProgressWindow::cancelAnswered);
    showQuestion(m_cancelQuestion);
}

void ProgressWindow::showQuestion(QMessageBox* question)
{
    if (!question->isVisible())
        question->open(); // transient for this window, modal to it alone
    question->raise();
    question->activateWindow();
}

bool ProgressWindow::isAsking() const { return m_cancelQuestion || m_retryQuestion; }

void ProgressWindow::cancelAnswered(bool yes)
{
    // A No, or an answer arriving after the finish or after an earlier cancel, changes nothing.
    if (!yes || m_result || m_cancelled)
        return;
    m_cancelButton->setEnabled(false);
    m_status->setText(AgentStrings::text(AgentStrings::UploadCanceled));
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
}

QMessageBox* ProgressWindow::newQuestion(const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton yes, QMessageBox::StandardButton defaultButton,
    void (ProgressWindow::*answered)(bool))
{
    // Parented to this window and deleted when closed; the QPointer members become null once it is
    // gone, which is what isAsking checks.
    auto* question = new QMessageBox(QMessageBox::Question, caption, text, buttons, this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setDefaultButton(defaultButton);
    // The answer is true only when the clicked button is the one passed as yes; closing the box
    // any other way counts as false.
    connect(question, &QDialog::finished, this,
        [this, question, yes, answered] { (this->*answered)(question->clickedButton() == question->button(yes)); });
    return question;
}

void ProgressWindow::dropQuestion(QPointer<QMessageBox>& question)
{
    if (!question)
        return;
    // Disconnected first, so nothing it emits from now on reaches this window's handlers.
    question->disconnect(this);
    question->hide();
    question->deleteLater();
    question = nullptr;
}

void ProgressWindow::closeWithResult(int result) { QDialog::done(result); }

void ProgressWindow::storeAutoClose()
{
    SettingsStore::writeSettingNumber(SettingsStore::rootKey(), autoCloseValue, m_autoClose->isChecked() ? 1 : 0);
}

void ProgressWindow::startFade()
{
    m_minimiseTimer.stop();
    if (isAsking())
        return; // never out of sight while a question waits for the user
    // A fade that is already running is left to finish.
    if (m_fade->state() != QAbstractAnimation::Running)
        m_fade->start();
}

void ProgressWindow::stopFade()
{
    m_fade->stop();
    // The opacity is reset because stopping part way leaves the window partly transparent.
    setWindowOpacity(1.0);
}

void ProgressWindow::openFolderPage()
{
    // Without a token source, the address is built with an empty token.
    const QString token = m_currentToken ? m_currentToken() : QString();
    BrowserLauncher::open(AgentSettings::instance().serviceFolderUrl(m_folderId, token));
    // After the end the page is where the user goes next; the window keeps its result.
    if (m_result) {
        storeAutoClose();
        closeWithResult(*m_result);
    }
}

void ProgressWindow::openCommunityPage()
{
    // The same token rule as the folder page, but this link never closes the window.
    const QString token = m_currentToken ? m_currentToken() : QString();
    BrowserLauncher::open(AgentSettings::instance().socialKinUrl(token));
}
