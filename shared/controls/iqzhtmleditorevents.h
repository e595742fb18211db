#pragma once

// The events of the HTML editor control, raised by its view and re-raised by the editor with the same
// arguments; the upload list raises OnStartLoad and OnSaveProgress while its items prepare. They are
// Qt signals of the control object: the implementing QObject declares these members under Q_SIGNALS,
// and a host connects by signature, e.g.
//   connect(control, SIGNAL(OnEndLoad(int)), receiver, SLOT(...));
// Receivers are called on the control's GUI thread in the order they were connected; one disconnected
// while a signal is delivered hears nothing more of it.
#include <QString>
#include <QtPlugin>

class IQZHTMLEditorEvents {
public:
    virtual ~IQZHTMLEditorEvents() = default;

    // The first navigation of the view began.
    virtual void OnStartLoad() = 0;
    // A document (never the empty start page) finished loading and is ready for editing.
    virtual void OnEndLoad(int scriptCount) = 0;
    // Loading progress in percent, 1 to 100.
    virtual void OnLoadProgress(int progress) = 0;
    // Saving progress in percent with "Saving Images...", "Saving Scripts...", "Saving Style Sheets...",
    // "Done" or an empty status.
    virtual void OnSaveProgress(int progress, const QString& status) = 0;
    // A save that Save or SaveAs started has ended; reason says why when it failed.
    virtual void saveFinished(bool ok, const QString& reason) = 0;
    // A GotoURL could not load its document (no such file, an address that does not answer).
    virtual void loadFailed(const QString& reason) = 0;
};

#define IQZHTMLEditorEvents_iid "org.norvane.vistrel.IQZHTMLEditorEvents/2.0"
Q_DECLARE_INTERFACE(IQZHTMLEditorEvents, IQZHTMLEditorEvents_iid)
