/*
 * Builds the editor's two toolbars and the clean menu once, in the constructor, and turns each
 * user choice into one triggered(command) signal. Each action stores its command number as data,
 * and action() finds actions again by that number in the bars or the menu. The clean menu must
 * exist before the first bar is built because the Change Formatting action opens it. Icons come
 * from the desktop theme, with a drawn tile of initials where the theme has none. The two font
 * boxes report only their command number, so the receiver reads the box's current text itself.
 */
#include "editortoolbars.h"

#include "markupdeskids.h"
#include "markupstrings.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

namespace {

// Square icon edge in pixels, used both for the drawn tiles and for the toolbars' icon size, so
// drawn tiles are never scaled.
constexpr int iconSize = 16;
constexpr int fontNamesWidth = 170;
constexpr int fontSizesWidth = 70;

// A stand-in for an icon the theme lacks: the command's initials on a light tile.
QIcon drawnIcon(const QString& text)
{
    // Starts transparent so only the rounded tile shows and the corners stay see-through.
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    painter.setBrush(QColor(0xF2, 0xF2, 0xF2));
    // Inset by half a pixel so the one-pixel outline falls on whole pixels; the tile spans the
    // full 16 by 16 with corners of radius 3.
    painter.drawRoundedRect(QRectF(0.5, 0.5, iconSize - 1, iconSize - 1), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    QString initials;
    // Takes the first letter of each word, skipping empty parts so doubled spaces never ask for
    // the first letter of an empty word; for example "Text Background Color" gives "TBC", cut
    // below to "TB". An empty text draws no letters, only the tile.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        initials += word.at(0);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, initials.left(2));
    return QIcon(pixmap);
}

} // namespace

EditorToolbars::EditorToolbars(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
    , m_first(new QToolBar(owner))
    , m_second(new QToolBar(owner))
    , m_fontNames(new QComboBox(owner))
    , m_fontSizes(new QComboBox(owner))
    , m_cleanMenu(new QMenu(owner))
{
    // Both bars share one look: icons only unless add() asks for text, and fixed in place.
    for (QToolBar* bar : { m_first, m_second }) {
        bar->setIconSize(QSize(iconSize, iconSize));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setMovable(false);
    }
    // Must come first: buildFirst() attaches this menu to the Change Formatting action.
    buildCleanMenu();
    buildFirst();
    buildSecond();
}

QAction* EditorToolbars::add(QToolBar* bar, int command, const char* iconName, bool textShown)
{
    const QString text = MarkupStrings::text(command);
    // The drawn tile is only the fallback; the theme icon wins when the theme has that name.
    auto* action = new QAction(QIcon::fromTheme(QString::fromLatin1(iconName), drawnIcon(text)), text, bar);
    action->setToolTip(text);
    // The command number stored here is what action() compares against.
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { Q_EMIT triggered(command); });
    bar->addAction(action);
    // widgetForAction() only has a button once the action is on the bar, so the style is changed
    // after addAction().
    if (textShown) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return action;
}

QAction* EditorToolbars::action(int command) const
{
    // Searches the first bar, then the second, then the clean menu, and returns the first action
    // whose data matches, or null. Separators and the entries holding the font boxes carry no
    // data, which reads as 0, below every MarkupCommand number.
    for (QToolBar* bar : { m_first, m_second }) {
        for (QAction* action : bar->actions()) {
            if (action->data().toInt() == command)
                return action;
        }
    }
    for (QAction* action : m_cleanMenu->actions()) {
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void EditorToolbars::buildCleanMenu()
{
    // Menu order as shown to the user; Apply My Format comes first and is set apart from the
    // removal items by a separator.
    const int items[] = { MarkupCommand::ApplyMyFormat, MarkupCommand::RemoveScripts, MarkupCommand::RemoveTables,
        MarkupCommand::RemoveFonts, MarkupCommand::RemoveBackground, MarkupCommand::RemoveFormatting,
        MarkupCommand::ConvertToTextOnly };
    for (const int command : items) {
        QAction* action = m_cleanMenu->addAction(MarkupStrings::text(command));
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { Q_EMIT triggered(command); });
        // Only Apply My Format is made bold and set as the menu's default action, and the
        // separator is added right after it.
        if (command == MarkupCommand::ApplyMyFormat) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            m_cleanMenu->setDefaultAction(action);
            m_cleanMenu->addSeparator();
        }
    }
}

void EditorToolbars::buildFirst()
{
    // Save is on the bar but hidden; action(MarkupCommand::Save) still finds it, so a host can
    // show it.
    add(m_first, MarkupCommand::Save, "document-save", true)->setVisible(false);
    QAction* change = add(m_first, MarkupCommand::ChangeFormatting, "format-text-direction-symbolic", true);
    change->setMenu(m_cleanMenu);
    // With MenuButtonPopup the main part of the button emits ChangeFormatting and the arrow opens
    // the clean menu.
    if (auto* button = qobject_cast<QToolButton*>(m_first->widgetForAction(change)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    m_first->addSeparator();
    add(m_first, MarkupCommand::Undo, "edit-undo");
    m_first->addSeparator();
    add(m_first, MarkupCommand::Cut, "edit-cut");
    add(m_first, MarkupCommand::Copy, "edit-copy");
    add(m_first, MarkupCommand::Paste, "edit-paste");
    m_first->addSeparator();
    add(m_first, MarkupCommand::DeleteSelection, "edit-delete");
    m_first->addSeparator();
    add(m_first, MarkupCommand::AlignLeft, "format-justify-left");
    add(m_first, MarkupCommand::Center, "format-justify-center");
    add(m_first, MarkupCommand::AlignRight, "format-justify-right");
    m_first->addSeparator();
    add(m_first, MarkupCommand::Numbering, "format-list-ordered");
    add(m_first, MarkupCommand::Bullets, "format-list-unordered");
    add(m_first, MarkupCommand::DecreaseIndent, "format-indent-less");
    add(m_first, MarkupCommand::IncreaseIndent, "format-indent-more");
    m_first->addSeparator();
    add(m_first, MarkupCommand::TextColor, "format-text-color");
    add(m_first, MarkupCommand::TextBackgroundColor, "format-fill-color");
    add(m_first, MarkupCommand::MorselBackgroundColor, "color-fill");
    m_first->addSeparator();
    add(m_first, MarkupCommand::AddHyperlink, "insert-link");
    add(m_first, MarkupCommand::InsertImage, "insert-image");
}

void EditorToolbars::buildSecond()
{
    m_fontNames->setEditable(true);
    m_fontNames->setFixedWidth(fontNamesWidth);
    QStringList families = QFontDatabase::families();
    // Drops repeated family names so each font appears once in the box.
    families.removeDuplicates();
    m_fontNames->addItems(families);
    // No entry is chosen at first, so the box shows no font until one is set or picked.
    m_fontNames->setCurrentIndex(-1);
    m_fontSizes->setFixedWidth(fontSizesWidth);
    m_fontSizes->addItems(MarkupStrings::fontSizeItems());
    m_fontSizes->setCurrentIndex(-1);
    m_second->addWidget(m_fontNames);
    m_second->addWidget(m_fontSizes);
    add(m_second, MarkupCommand::Highlight, "format-text-highlight", true);
    m_second->addSeparator();
    add(m_second, MarkupCommand::SelectAll, "edit-select-all", true);
    m_second->addSeparator();
    add(m_second, MarkupCommand::Bold, "format-text-bold");
    add(m_second, MarkupCommand::Italic, "format-text-italic");
    add(m_second, MarkupCommand::Underline, "format-text-underline");
    m_second->addSeparator();
    add(m_second, MarkupCommand::LineSeparator, "insert-horizontal-rule");
    m_second->addSeparator();
    add(m_second, MarkupCommand::LeftToRight, "format-text-direction-ltr");
    add(m_second, MarkupCommand::RightToLeft, "format-text-direction-rtl");
    // textActivated and activated fire only on a user's choice, not on a change made from code, so
    // setting the boxes in code raises no FontName or FontSize command.
    connect(m_fontNames, &QComboBox::textActivated, this, [this] { Q_EMIT triggered(MarkupCommand::FontName); });
    connect(m_fontSizes, &QComboBox::activated, this, [this] { Q_EMIT triggered(MarkupCommand::FontSize); });
}
