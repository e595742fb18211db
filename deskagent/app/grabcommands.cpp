/*
 * Carries out the desktop grabs. Picked files become one grab job handed to GrabRequests. Tools
 * start through ToolLauncher. The video recorder starts, or its download page is offered. A
 * handed-over job opens its windows. Answers go back through the Done callback, with an empty text
 * for success or cancelling and the signed-out text when no sign-in is held. The message boxes
 * here are opened with open() and delete themselves on close.
 */
#include "grabcommands.h"

#include "agentsettings.h"
#include "agentstrings.h"
#include "browserlauncher.h"
#include "grabjob.h"
#include "grabrequests.h"
#include "tipdialog.h"
#include "uploadwindow.h"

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
    // Nobody picks files that could not be uploaded.
    if (!m_grabs.requireSignIn()) {
        // A refused sign-in ends here with the signed-out text, and no picker is made.
        done(signedOutText);
        return;
    }
    auto* picker = new FilePicker(kind, m_parent);
    connect(picker, &FilePicker::finished, this, [this, done](const QStringList& paths) {
        // An empty list is the user cancelling, which is reported with an empty error.
        if (paths.isEmpty()) {
            done({});
            return;
        }
        // Every picked path becomes one item of a single job. A handover that GrabRequests refuses
        // is reported with the signed-out text.
        auto job = std::make_unique<GrabJob>();
        for (const QString& path : paths)
            job->items.append(GrabItem::forFile(path));
        done(m_grabs.handOver(std::move(job)) ? QString() : QString(signedOutText));
    });
    // Emitted before start(), so a listener gets the picker before it runs.
    Q_EMIT pickerOpened(picker);
    picker->start();
}

QString GrabCommands::startTool(ToolLauncher::Tool tool, const QStringList& arguments)
{
    return m_launcher.start(tool, arguments) ? QString() : m_launcher.error();
}

QString GrabCommands::startScreenCapture(const QString& shape)
{
    // For example, shape "Rect" gives the single argument "/Shape=Rect", and an empty shape gives
    // no argument at all.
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
    connect(offer, &QMessageBox::finished, this, [this, offer, done] {
        // Only Yes opens the download page, and only when a page opener is set. Whatever the
        // answer, done gets an empty text.
        if (offer->standardButton(offer->clickedButton()) == QMessageBox::Yes && m_openPage)
            m_openPage(AgentSettings::instance().videoRecorderUrl());
        done({});
    });
    offer->open();
}

void GrabCommands::runJob(const GrabJob& job)
{
    // A job without items opens nothing and reports nothing.
    if (job.items.isEmpty())
        return;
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
    // take() can hand back a window that failed to load. Such a window is reported in a warning
    // box and deleted instead of shown.
    if (!window->error().isEmpty()) {
        showProblem(QStringLiteral("The upload window cannot be opened: %1").arg(window->error()));
        delete window;
        return;
    }
    // Emitted before show(), so listeners see the window before the user does.
    Q_EMIT uploadWindowOpened(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void GrabCommands::showProblem(const QString& text)
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, AgentStrings::text(AgentStrings::ProductName), text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
