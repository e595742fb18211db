#pragma once

// Stands in for the upload list as an item control's ParentWindow: keeps every control notice it is
// posted, in order. GUI thread only.
#include "controls/controlnotice.h"

#include <QList>
#include <QObject>
#include <algorithm>

class NoticeLog : public QObject {
public:
    struct Notice {
        int id;
        qintptr wParam;
        bool operator==(const Notice&) const = default;
    };

    QList<Notice> notices;

    static Notice started() { return { ControlNotice::PrepareNotice, qintptr(ControlNotice::Preparation::Started) }; }
    static Notice ready() { return { ControlNotice::PrepareNotice, qintptr(ControlNotice::Preparation::Ready) }; }

    int readyCount() const { return int(std::count(notices.cbegin(), notices.cend(), ready())); }

protected:
    bool event(QEvent* event) override
    {
        if (const ControlNotice* notice = ControlNotice::from(event)) {
            notices.append({ notice->id(), notice->wParam() });
            return true;
        }
        return QObject::event(event);
    }
};
