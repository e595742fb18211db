#include "commands/filepicker.h"

#include "core/agentsettings.h"
#include "service/agentstrings.h"
#include "windows/tipdialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The dialog's size where the screen has room for it.
constexpr int dialogWidth = 860;
constexpr int dialogHeight = 540;

} // namespace

FilePicker::Choice FilePicker::choice(Kind kind)
{
    switch (kind) {
    case Kind::Files:
        return { AgentStrings::FilesTipTitle, AgentStrings::FilesTipText, QStringLiteral("AddFiles"),
            QStringLiteral("Select Files to Upload"), QStringLiteral("All Files (*)"), false };
    case Kind::Photos:
        return { AgentStrings::PhotosTipTitle, AgentStrings::PhotosTipText, QStringLiteral("AddPhotos"),
            QStringLiteral("Select Photos to Upload"),
            QStringLiteral("Photos (JPG, GIF, BMP) (*.jpg *.jpeg *.gif *.bmp)"), true };
    case Kind::Videos:
        break;
    }
    return { AgentStrings::VideosTipTitle, AgentStrings::VideosTipText, QStringLiteral("AddVideos"),
        QStringLiteral("Select Videos to Upload"),
        QStringLiteral("Videos (AVI, WMV, MPEG, MOV, ASF, RM) (*.avi *.wmv *.mpg *.mpeg *.mov *.3gp *.mp4 *.rm *.asf)"),
        true };
}

FilePicker::FilePicker(Kind kind, QWidget* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_parent(parent)
{
}

void FilePicker::start()
{
    const Choice shown = choice(m_kind);
    TipDialog::openTip(AgentStrings::text(shown.tipTitle), AgentStrings::text(shown.tipText), shown.tipKey, m_parent,
        [this] { openDialog(); });
}

void FilePicker::openDialog()
{
    const Choice shown = choice(m_kind);
    // Pictures start in the pictures folder (read once for the agent's life), everything else, and
    // pictures without that folder, in the home folder: never in whatever folder the agent runs in.
    const QString pictures = shown.startInPictures ? AgentSettings::instance().picturesFolder() : QString();
    const QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    m_dialog = new QFileDialog(m_parent, shown.dialogTitle, folder, shown.filter);
    // Wide enough for the names, sizes, types and dates of its list without cutting them.
    if (const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size();
        m_dialog->resize(std::min(dialogWidth, room.width() * 9 / 10), std::min(dialogHeight, room.height() * 9 / 10));
    }
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setFileMode(QFileDialog::ExistingFiles);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    connect(m_dialog, &QFileDialog::finished, this, [this](int result) {
        const QStringList paths = result == QDialog::Accepted ? m_dialog->selectedFiles() : QStringList();
        Q_EMIT finished(paths);
        deleteLater();
    });
    m_dialog->open();
}
