#pragma once

// The connection point of a control that raises _IQZHTMLEditorEvents (the HTML editor and the upload
// list): a host advises its sink and gets a cookie, and unadvises by that cookie before the sink
// dies. GUI thread only; the control never owns the sink.
#include "_iqzhtmleditorevents.h"
#include "vistrel_ui_export.h"

#include <QtPlugin>

class VISTREL_UI_EXPORT IQZHTMLEditorEventsSource {
public:
    virtual ~IQZHTMLEditorEventsSource() = default;

    // Sinks are called in the order they were advised. 0 when the sink is null.
    virtual quint32 advise(_IQZHTMLEditorEvents* sink) = 0;
    // False when nothing is advised under the cookie.
    virtual bool unadvise(quint32 cookie) = 0;
};

#define IQZHTMLEditorEventsSource_iid "org.norvane.vistrel.IQZHTMLEditorEventsSource/1.0"
Q_DECLARE_INTERFACE(IQZHTMLEditorEventsSource, IQZHTMLEditorEventsSource_iid)
