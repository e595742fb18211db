/*
 * Embeds the editing view under two toolbars, forwards the interface calls to the view, and turns
 * the toolbar's numbered commands into view calls. runCommand first looks a command up in the
 * table of document editing commands, then in the table of cleanup values, and only then handles
 * the commands that need a box's value or a dialog. Dialogs are opened with open(), so no nested
 * loop waits on them; each answer arrives through a signal, and each dialog deletes itself on
 * close. Load events from the view update the toolbar before they are raised again. Snapshots run
 * one at a time through a PageRenderer.
 */
#include "qzhtmleditor.h"

#include "dezirorhtmlview.h"
#include "editortoolbars.h"
#include "markupdeskids.h"
#include "markupstrings.h"
#include "pagerenderer.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// The commands that are one editing command of the document.
const QHash<int, QString>& documentCommands()
{
    // Each value is the editing command name handed to FormatSelected. The table is built on the
    // first call and shared by later calls. Highlight applies "BackColor" with no colour dialog.
    static const QHash<int, QString> commands {
        { MarkupCommand::Cut, QStringLiteral("Cut") },
        { MarkupCommand::Copy, QStringLiteral("Copy") },
        { MarkupCommand::Paste, QStringLiteral("Paste") },
        { MarkupCommand::Undo, QStringLiteral("Undo") },
        { MarkupCommand::Highlight, QStringLiteral("BackColor") },
        { MarkupCommand::Bold, QStringLiteral("Bold") },
        { MarkupCommand::Italic, QStringLiteral("Italic") },
        { MarkupCommand::AlignLeft, QStringLiteral("JustifyLeft") },
        { MarkupCommand::Center, QStringLiteral("JustifyCenter") },
        { MarkupCommand::AlignRight, QStringLiteral("JustifyRight") },
        { MarkupCommand::Underline, QStringLiteral("Underline") },
        { MarkupCommand::LineSeparator, QStringLiteral("InsertHorizontalRule") },
        { MarkupCommand::Numbering, QStringLiteral("InsertOrderedList") },
        { MarkupCommand::Bullets, QStringLiteral("InsertUnorderedList") },
        { MarkupCommand::DecreaseIndent, QStringLiteral("Outdent") },
        { MarkupCommand::IncreaseIndent, QStringLiteral("Indent") },
        { MarkupCommand::DeleteSelection, QStringLiteral("Delete") },
        { MarkupCommand::SelectAll, QStringLiteral("SelectAll") },
    };
    return commands;
}

// Each value is passed unchanged to CleanupFlags::fromInt and then to RemoveFormatting.
const QHash<int, int>& cleanupCommands()
{
    static const QHash<int, int> commands {
        { MarkupCommand::RemoveTables, 1 },
        { MarkupCommand::RemoveFonts, 2 },
        { MarkupCommand::RemoveBackground, 4 },
        { MarkupCommand::RemoveFormatting, 31 },
        { MarkupCommand::ConvertToTextOnly, 36 },
    };
    return commands;
}

// The custom colours of the colour chooser start white, once per process.
void whitenCustomColours()
{
    // The flag is set before the loop, so only the first call whitens; colours the user picks
    // later in the process are kept.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::white);
}

} // namespace

QZHTMLEditor::QZHTMLEditor(QWidget* parent)
    : QWidget(parent)
    , m_view(new DezirorHTMLView(this))
    , m_toolbars(new EditorToolbars(this))
{
    // With no margins or spacing, the toolbars sit flush on the view. The stretch factor of 1
    // gives all extra height to the view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbars->first());
    layout->addWidget(m_toolbars->second());
    layout->addWidget(m_view, 1);
    // Focus given to the editor goes to the view.
    setFocusProxy(m_view);
    connect(m_toolbars, &EditorToolbars::triggered, this, &QZHTMLEditor::runCommand);
    connect(m_view, &DezirorHTMLView::OnStartLoad, this, &QZHTMLEditor::onStartLoad);
    connect(m_view, &DezirorHTMLView::OnEndLoad, this, &QZHTMLEditor::onEndLoad);
    // The progress, save and failure signals are connected straight to this class's signals, so
    // they are raised again with the same arguments. Start and end of load pass through the
    // handlers below first.
    connect(m_view, &DezirorHTMLView::OnLoadProgress, this, &QZHTMLEditor::OnLoadProgress);
    connect(m_view, &DezirorHTMLView::OnSaveProgress, this, &QZHTMLEditor::OnSaveProgress);
    connect(m_view, &DezirorHTMLView::saveFinished, this, &QZHTMLEditor::saveFinished);
    connect(m_view, &DezirorHTMLView::loadFailed, this, &QZHTMLEditor::loadFailed);
}

void QZHTMLEditor::GotoURL(const QString& url, bool newMorsel, bool fromClipboard, bool quickLoad, bool scrollToEnd,
    CleanupFlags removeFormatting)
{
    // This is stored before the view starts loading, so onEndLoad for this load sees this load's
    // value.
    m_quickLoad = quickLoad;
    m_view->GotoURL(url, newMorsel, fromClipboard, quickLoad, scrollToEnd, removeFormatting);
}

bool QZHTMLEditor::Save(bool cleanDirtyFlag) { return m_view->Save(cleanDirtyFlag); }
bool QZHTMLEditor::InsertHTML(const QString& html) { return m_view->InsertHTML(html); }
bool QZHTMLEditor::SaveAs(const QString& path, bool isUrl) { return m_view->SaveAs(path, isUrl); }
void QZHTMLEditor::RemoveFormatting(CleanupFlags whichFormats) { m_view->RemoveFormatting(whichFormats); }
bool QZHTMLEditor::IsDirty() const { return m_view->IsDirty(); }
bool QZHTMLEditor::hasDocument() const { return m_view->hasDocument(); }
QString QZHTMLEditor::SourceURL() const { return m_view->SourceURL(); }
void QZHTMLEditor::setSourceURL(const QString& url) { m_view->setSourceURL(url); }
bool QZHTMLEditor::SettingAutoFormat() const { return m_view->SettingAutoFormat(); }
void QZHTMLEditor::setSettingAutoFormat(bool on) { m_view->setSettingAutoFormat(on); }
QColor QZHTMLEditor::SettingColorHighlight() const { return m_view->SettingColorHighlight(); }
void QZHTMLEditor::setSettingColorHighlight(const QColor& colour) { m_view->setSettingColorHighlight(colour); }
QColor QZHTMLEditor::SettingMorselTextColor() const { return m_view->SettingMorselTextColor(); }
void QZHTMLEditor::setSettingMorselTextColor(const QColor& colour) { m_view->setSettingMorselTextColor(colour); }
QColor QZHTMLEditor::SettingMorselBackColor() const { return m_view->SettingMorselBackColor(); }
void QZHTMLEditor::setSettingMorselBackColor(const QColor& colour) { m_view->setSettingMorselBackColor(colour); }
QString QZHTMLEditor::SettingFontName() const { return m_view->SettingFontName(); }
void QZHTMLEditor::setSettingFontName(const QString& name) { m_view->setSettingFontName(name); }
int QZHTMLEditor::SettingFontSize() const { return m_view->SettingFontSize(); }
void QZHTMLEditor::setSettingFontSize(int size) { m_view->setSettingFontSize(size); }
QWidget* QZHTMLEditor::WebBrowser() const { return m_view->WebBrowser(); }

bool QZHTMLEditor::TakePageSnapshot(QSize largest)
{
    auto* browser = qobject_cast<QWebEngineView*>(m_view->WebBrowser());
    // Returns false and emits nothing when a snapshot is already running, no document has loaded,
    // or the browser is not a QWebEngineView.
    if (m_snapshot || !m_view->hasDocument() || !browser)
        return false;
    m_snapshot = new PageRenderer(browser, window(), largest, this);
    connect(m_snapshot, &PageRenderer::rendered, this, [this](const QImage& page) {
        // deleteLater is used because the renderer is still emitting. The pointer is cleared
        // before the signal, so a slot of pageSnapshot can start the next snapshot. The picture
        // may be null.
        m_snapshot->deleteLater();
        m_snapshot = nullptr;
        Q_EMIT pageSnapshot(page);
    });
    m_snapshot->start();
    return true;
}

void QZHTMLEditor::setShowSaveButton(bool show)
{
    m_showSaveButton = show;
    // Only visibility changes; the Save command still runs through runCommand.
    m_toolbars->action(MarkupCommand::Save)->setVisible(show);
}

void QZHTMLEditor::onStartLoad()
{
    // "Change Formatting" stays disabled until onEndLoad.
    m_toolbars->action(MarkupCommand::ChangeFormatting)->setEnabled(false);
    Q_EMIT OnStartLoad();
}

void QZHTMLEditor::onEndLoad(int scriptCount)
{
    // "Remove Scripts" is enabled only when the load reported at least one script.
    m_hasScripts = scriptCount > 0;
    m_toolbars->action(MarkupCommand::ChangeFormatting)->setEnabled(true);
    m_toolbars->action(MarkupCommand::RemoveScripts)->setEnabled(m_hasScripts);
    // The key filter is installed at most once, and only after a load that was not quick.
    // m_keysKept is set even when the browser has no focus proxy, so no later load retries.
    if (!m_quickLoad && !m_keysKept) {
        m_keysKept = true;
        if (QWidget* surface = m_view->WebBrowser()->focusProxy())
            surface->installEventFilter(this);
    }
    Q_EMIT OnEndLoad(scriptCount);
}

// Backspace and the arrows belong to the editing surface, never to a shortcut of the window around it.
bool QZHTMLEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting ShortcutOverride makes Qt deliver the key to the surface as an ordinary key press
    // instead of firing a window shortcut. Returning true stops further filtering of this event.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
            || key == Qt::Key_Down) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QZHTMLEditor::runCommand(int command)
{
    // The table lookups come before the switch, so a command found in a table never reaches it.
    if (const auto found = documentCommands().constFind(command); found != documentCommands().constEnd()) {
        m_view->FormatSelected(*found);
        return;
    }
    if (const auto found = cleanupCommands().constFind(command); found != cleanupCommands().constEnd()) {
        m_view->RemoveFormatting(CleanupFlags::fromInt(*found));
        return;
    }
    switch (command) {
    case MarkupCommand::FontName:
        // The typed name is cut to 255 characters, and an empty name changes nothing.
        if (const QString name = m_toolbars->fontNames()->currentText().left(255); !name.isEmpty())
            m_view->ChangeFont(name);
        break;
    case MarkupCommand::FontSize:
        // The box's index is passed, not a point size.
        m_view->ChangeFontSize(m_toolbars->fontSizes()->currentIndex());
        break;
    case MarkupCommand::TextColor:
        chooseColour(QStringLiteral("ForeColor"));
        break;
    case MarkupCommand::TextBackgroundColor:
        chooseColour(QStringLiteral("BackColor"));
        break;
    case MarkupCommand::MorselBackgroundColor:
        chooseColour(QStringLiteral("BGColor"));
        break;
    case MarkupCommand::RightToLeft:
        // ChangeDirection takes true for left to right, so right to left passes false.
        m_view->ChangeDirection(false);
        break;
    case MarkupCommand::LeftToRight:
        m_view->ChangeDirection(true);
        break;
    case MarkupCommand::AddHyperlink:
        askAddress(QStringLiteral("CreateLink"), tr("Address:"));
        break;
    case MarkupCommand::InsertImage:
        askAddress(QStringLiteral("InsertImage"), tr("Picture file or address:"));
        break;
    case MarkupCommand::Save:
        m_view->Save(true);
        break;
    case MarkupCommand::ChangeFormatting:
    // Both commands run the same AutoFormat.
    case MarkupCommand::ApplyMyFormat:
        m_view->AutoFormat();
        break;
    case MarkupCommand::RemoveScripts:
        confirmRemoveScripts();
        break;
    // Unknown command numbers are ignored.
    default:
        break;
    }
}

void QZHTMLEditor::chooseColour(const QString& mode)
{
    whitenCustomColours();
    // The current colour arrives asynchronously. The dialog starts from it, or from black when the
    // view reports none. The mode is captured by value, so it outlives this call.
    m_view->GetCurrentColor(mode, [this, mode](std::optional<QColor> current) {
        auto* dialog = new QColorDialog(current.value_or(Qt::black), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // colorSelected fires only on OK, so a cancelled dialog changes nothing.
        connect(dialog, &QColorDialog::colorSelected, this,
            [this, mode](const QColor& colour) { m_view->ChangeColor(mode, colour); });
        dialog->open();
    });
}

void QZHTMLEditor::askAddress(const QString& command, const QString& label)
{
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(MarkupStrings::text(MarkupString::EditorCaption));
    dialog->setLabelText(label);
    connect(dialog, &QInputDialog::textValueSelected, this, [this, command](const QString& text) {
        const QString address = text.trimmed();
        // An empty or blank answer inserts nothing.
        if (address.isEmpty())
            return;
        const bool localFile = QFileInfo(address).isFile();
        m_view->FormatSelectedWith(command, localFile ? QUrl::fromLocalFile(address).toString() : address);
    });
    dialog->open();
}

void QZHTMLEditor::confirmRemoveScripts()
{
    auto* question = new QMessageBox(QMessageBox::Question, MarkupStrings::text(MarkupString::RemoveScriptsCaption),
        MarkupStrings::text(MarkupString::RemoveScriptsQuestion), QMessageBox::Yes | QMessageBox::No, this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this](int answer) {
        // Any answer but Yes, including closing the box, leaves the scripts alone.
        if (answer != QMessageBox::Yes)
            return;
        m_view->RemoveFormatting(CleanupFlag::Scripts);
        // The button stays disabled until a later load reports scripts again.
        m_hasScripts = false;
        m_toolbars->action(MarkupCommand::RemoveScripts)->setEnabled(false);
        inform(MarkupStrings::text(MarkupString::ScriptsRemoved));
    });
    question->open();
}

void QZHTMLEditor::inform(const QString& text)
{
    // The box shows without blocking and deletes itself when closed.
    auto* box = new QMessageBox(
        QMessageBox::Information, MarkupStrings::text(MarkupString::EditorCaption), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
