#include "commands/grabcommands.h"

#include "core/agentsettings.h"
#include "service/agentstrings.h"
#include "service/grabjob.h"
#include "service/grabrequests.h"
#include "ui/browserlauncher.h"
#include "windows/tipdialog.h"
#include "windows/uploadwindow.h"

#include <QMessageBox>

namespace {

const QLatin1String signedOutText(
    "Nobody is signed in to Vistrel, so nothing was taken for upload. Sign in, then try again.");
const QLatin1String videoCaption("Vistrel Video");
const QLatin1String videoOfferText(
    "The 'Vistrel Video Recorder' is not installed by default.\n\nWould you like to install it now?");
const QLatin1String copyrightTipKey("CopyrightMusic");

} // namespace

GrabCommands::GrabCommands(
    GrabRequests& grabs, UploadWindowReserve::AgentState agentState, QWidget* parent, ToolLauncher launcher)
    : QObject(parent)
    , m_grabs(grabs)
    , m_parent(parent)
    , m_launcher(std::move(launcher))
    , m_openPage(&BrowserLauncher::open)
    , m_uploadWindows(parent, std::move(agentState))
{
}

void GrabCommands::pickFiles(FilePicker::Kind kind, const Done& done)
{
    // Nobody picks files that could not be uploaded: the picker opens once a user is signed in.
    m_grabs.whenSignedIn([self = QPointer(this), kind, done](const QString& error) {
        // If this object was destroyed while the sign-in was pending, done still runs, just as on
        // a refused sign-in, so the caller always gets an answer; the signed-out text stands in
        // when no reason was given.
        if (!error.isEmpty() || !self) {
            done(error.isEmpty() ? QString(signedOutText) : error);
            return;
        }
        self->openPicker(kind, done);
    });
}

void GrabCommands::openPicker(FilePicker::Kind kind, const Done& done)
{
    auto* picker = new FilePicker(kind, m_parent);
    connect(picker, &FilePicker::finished, this, [this, done](const QStringList& paths) {
        // A cancelled dialog makes no job and answers done with no error.
        if (paths.isEmpty()) {
            done({});
            return;
        }
        auto job = std::make_unique<GrabJob>();
        for (const QString& path : paths)
            job->items.append(GrabItem::forFile(path));
        m_grabs.handOver(std::move(job), done);
    });
    Q_EMIT pickerOpened(picker);
    picker->start();
}

QString GrabCommands::startTool(ToolLauncher::Tool tool, const QStringList& arguments)
{
    // An empty string means the tool started; otherwise it is the launcher's error text.
    return m_launcher.start(tool, arguments) ? QString() : m_launcher.error();
}

QString GrabCommands::startScreenCapture(const QString& shape)
{
    // An empty shape passes no arguments; a shape "Rect" becomes the single argument /Shape=Rect.
    return startTool(ToolLauncher::Tool::ScreenCapture,
        shape.isEmpty() ? QStringList() : QStringList { QStringLiteral("/Shape=") + shape });
}

void GrabCommands::shootVideo(const Done& done)
{
    if (m_launcher.isInstalled(ToolLauncher::Tool::VideoRecorder)) {
        done(startTool(ToolLauncher::Tool::VideoRecorder));
        return;
    }
    auto* offer = new QMessageBox(
        QMessageBox::Question, videoCaption, videoOfferText, QMessageBox::Yes | QMessageBox::No, m_parent);
    offer->setAttribute(Qt::WA_DeleteOnClose);
    offer->setWindowModality(Qt::ApplicationModal);
    // done gets no error whichever button was pressed; Yes only opens the recorder's page, and
    // only when a page opener is set.
    connect(offer, &QMessageBox::finished, this, [this, offer, done] {
        if (offer->standardButton(offer->clickedButton()) == QMessageBox::Yes && m_openPage)
            m_openPage(AgentSettings::instance().videoRecorderUrl());
        done({});
    });
    offer->open();
}

void GrabCommands::runJob(const GrabJob& job)
{
    if (job.items.isEmpty())
        return;
    if (m_openUploadWindows < maxOpenUploadWindows) {
        startJob(job);
        return;
    }
    // Past both limits the job is dropped, and an existing warning box is raised instead of
    // stacking a new one.
    if (m_waitingJobs.size() < maxWaitingJobs) {
        m_waitingJobs.append(job);
        return;
    }
    const QString text = QStringLiteral(
        "Too many uploads are waiting for their window, so the last grab was dropped. Upload or cancel the open "
        "upload windows, then try again.");
    if (m_tooManyBox)
        m_tooManyBox->raise();
    else
        m_tooManyBox = showProblem(text);
}

void GrabCommands::onUploadWindowGone()
{
    // Each counted window arrives here once through its destroyed signal, and the oldest waiting
    // job takes the freed place.
    --m_openUploadWindows;
    if (!m_waitingJobs.isEmpty() && m_openUploadWindows < maxOpenUploadWindows)
        startJob(m_waitingJobs.takeFirst());
}

void GrabCommands::startJob(const GrabJob& job)
{
    if (!job.holdsMusic()) {
        openUploadWindow(job);
        return;
    }
    TipDialog::openTip(AgentStrings::text(AgentStrings::CopyrightTitle),
        AgentStrings::text(AgentStrings::CopyrightText), copyrightTipKey, m_parent,
        [this, job] { openUploadWindow(job); });
}

void GrabCommands::openUploadWindow(const GrabJob& job)
{
    UploadWindow* window = m_uploadWindows.take(job);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window that failed is deleted at once and never counted, so it does not start a waiting
    // job either.
    if (!window->error().isEmpty()) {
        showProblem(QStringLiteral("The upload window cannot be opened: %1").arg(window->error()));
        delete window;
        return;
    }
    ++m_openUploadWindows;
    connect(window, &QObject::destroyed, this, &GrabCommands::onUploadWindowGone);
    Q_EMIT uploadWindowOpened(window);
    window->show();
    window->raise();
    window->activateWindow();
}

QMessageBox* GrabCommands::showProblem(const QString& text)
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, AgentStrings::text(AgentStrings::ProductName), text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once without a nested event loop, so runJob can keep the box it gets back.
    box->open();
    return box;
}
