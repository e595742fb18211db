#pragma once

// The events of the HTML editor control, which the upload list control raises to its host as well.
// A sink is called on the GUI thread of the control that fires; what it returns is ignored.
#include "vistrel_ui_export.h"

#include <QString>
#include <QtPlugin>

class VISTREL_UI_EXPORT _IQZHTMLEditorEvents {
public:
    virtual ~_IQZHTMLEditorEvents() = default;

    virtual qint32 OnStartLoad() = 0;
    virtual qint32 OnEndLoad(qint32 scriptCount) = 0;
    virtual qint32 OnLoadProgress(qint32 progress) = 0;
    virtual qint32 OnSaveProgress(qint32 progress, const QString& status) = 0;
};

#define IQZHTMLEditorEvents_iid "org.norvane.vistrel._IQZHTMLEditorEvents/1.0"
Q_DECLARE_INTERFACE(_IQZHTMLEditorEvents, IQZHTMLEditorEvents_iid)
