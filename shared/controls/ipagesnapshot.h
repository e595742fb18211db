#pragma once

// A control's picture of its whole loaded document, drawn off screen for cards and thumbnails: the
// window around the control is shown without appearing on the screen or taking the focus, sized so
// the document fits (at most the size asked for) and drawn once the document and its pictures are
// complete. The picture arrives as the signal pageSnapshot of the control object; the implementing
// QObject declares it under Q_SIGNALS and a host connects by signature, e.g.
//   connect(control, SIGNAL(pageSnapshot(QImage)), receiver, SLOT(...));
// Exactly one pageSnapshot follows each TakePageSnapshot that answered true; a null picture when the
// document went away first. GUI thread only.
#include <QImage>
#include <QSize>
#include <QtPlugin>

class IPageSnapshot {
public:
    virtual ~IPageSnapshot() = default;

    // False while no document is loaded or another snapshot is being taken.
    virtual bool TakePageSnapshot(QSize largest) = 0;
    virtual void pageSnapshot(const QImage& page) = 0;
};

#define IPageSnapshot_iid "org.norvane.vistrel.IPageSnapshot/1.0"
Q_DECLARE_INTERFACE(IPageSnapshot, IPageSnapshot_iid)
