/*
 * Shows one picture file in a sunken white frame: showPicture reads the file into an image and
 * asks for a repaint, and paintEvent draws it centred at its own size, clipped to the frame's
 * contents.
 */
#include "thumbnailbox.h"

#include "ui/palette.h"

#include <QImageReader>
#include <QPainter>

ThumbnailBox::ThumbnailBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::white());
    setPalette(palette);
}

void ThumbnailBox::showPicture(const QString& path)
{
    m_path = path;
    m_picture = QImage();
    if (!path.isEmpty()) {
        // Side files have no picture extension: the reader goes by the content.
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        m_picture = reader.read();
    }
    update();
}

void ThumbnailBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    const QRect area = contentsRect();
    // A picture larger than the area gets a negative offset, so both sides are cut evenly: 300
    // wide in 200 gives -50.
    const QPoint topLeft(
        area.x() + (area.width() - m_picture.width()) / 2, area.y() + (area.height() - m_picture.height()) / 2);
    painter.drawImage(topLeft, m_picture);
}
