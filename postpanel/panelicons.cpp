/*
 * Draws the upload list's icons in code rather than loading image files, and keeps each result for
 * the rest of the process. PanelIcons::icon picks a colour and a mark for the resource number, and
 * either drawFolder or drawPeople paints a 16 x 16 transparent pixmap. A static hash keeps the
 * first icon made for each number, so later calls return the same picture. All painting uses a
 * QPainter on a pixmap, so this code belongs on the GUI thread.
 */
#include "panelicons.h"

#include "postpanelids.h"
#include "ui/palette.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// Edge length in pixels of every icon drawn here; the shape coordinates below assume it.
constexpr int iconSize = 16;

// A folder shape in the given colour, with a mark that tells the kinds apart.
QIcon drawFolder(const QColor& colour, int mark)
{
    // The fill makes everything outside the shape transparent, so the icon sits on any background.
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    // A small tab on top and a rounded body below it make up the folder outline.
    painter.drawRect(1, 3, 6, 2);
    painter.drawRoundedRect(QRectF(1, 5, 14, 9), 1, 1);
    painter.setBrush(Palette::white());
    // The white mark is drawn over the body; PrivateFolder and unknown numbers fall to default and
    // stay unmarked.
    switch (mark) {
    case PostPanelIds::Icon::GroupFolder:
        painter.drawEllipse(QRectF(4, 7, 3, 3));
        painter.drawEllipse(QRectF(9, 7, 3, 3));
        break;
    case PostPanelIds::Icon::WorldFolder:
        painter.drawEllipse(QRectF(5, 6, 6, 6));
        break;
    case PostPanelIds::Icon::OthersFolder:
        painter.drawRect(QRectF(6, 8, 4, 3));
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

// Two heads and two shoulders in one colour, used for the members line and the address book.
QIcon drawPeople(const QColor& colour)
{
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, 5, 5));
    painter.drawEllipse(QRectF(9, 2, 5, 5));
    // Qt pie angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the
    // ellipse; the shoulders reach from y 8 to 14 and the lower half, which would fall outside the
    // pixmap, is never drawn.
    painter.drawPie(QRectF(0, 8, 9, 12), 0, 180 * 16);
    painter.drawPie(QRectF(7, 8, 9, 12), 0, 180 * 16);
    return QIcon(pixmap);
}

}

QIcon PanelIcons::icon(int resourceId)
{
    using namespace PostPanelIds::Icon;
    // Process-wide cache keyed by resource number: each picture is drawn once, and later calls
    // return the stored icon.
    static QHash<int, QIcon> icons;
    if (!icons.contains(resourceId)) {
        switch (resourceId) {
        case MembersLine:
            icons.insert(resourceId, drawPeople(Palette::linkBlue()));
            break;
        case GroupFolder:
            icons.insert(resourceId, drawFolder(QColor(120, 170, 230), resourceId));
            break;
        case WorldFolder:
            icons.insert(resourceId, drawFolder(QColor(110, 190, 120), resourceId));
            break;
        case OthersFolder:
            icons.insert(resourceId, drawFolder(QColor(200, 160, 220), resourceId));
            break;
        default:
            // Any number not listed, including PrivateFolder, gets this colour and the unmarked
            // folder shape.
            icons.insert(resourceId, drawFolder(QColor(240, 200, 90), resourceId));
            break;
        }
    }
    return icons.value(resourceId);
}

QIcon PanelIcons::addressBook() { return icon(PostPanelIds::Icon::MembersLine); }
