#pragma once

// The HTML editor control's automation interface ("QZHTMLEditor"): a morsel loaded into an editing
// surface, formatted, cleaned and saved with its resources. GUI thread only. Members that need the
// loaded document do nothing (or answer false) while only the empty start page is shown. Saving runs
// in the background: Save and SaveAs answer whether it started, the end comes as saveFinished.
// The editor also offers IQZHTMLEditorEvents (its signals) and these Qt properties: ShowSaveButton,
// IsDirty, SourceURL, SettingAutoFormat, SettingColorHighlight, SettingMorselTextColor,
// SettingMorselBackColor, SettingFontName, SettingFontSize.
#include "controls/cleanupflags.h"

#include <QColor>
#include <QString>
#include <QtPlugin>

class QWidget;

class IQZHTMLEditor {
public:
    virtual ~IQZHTMLEditor() = default;

    // Loads a file or address. newMorsel keeps the stored file path and runs removeFormatting after the
    // load; quickLoad leaves the document out of design mode; fromClipboard replaces the first loaded
    // content with the clipboard's.
    virtual void GotoURL(const QString& url, bool newMorsel, bool fromClipboard, bool quickLoad, bool scrollToEnd,
        CleanupFlags removeFormatting)
        = 0;
    // False when there is no file path or its companion folder cannot be made; else saving started.
    virtual bool Save(bool cleanDirtyFlag) = 0;
    // False when there is no document.
    virtual bool InsertHTML(const QString& html) = 0;
    // Sets the file path (and whether the document came from an address), then Save(false).
    virtual bool SaveAs(const QString& path, bool isUrl) = 0;
    // Nothing for no flags; refused with a message for pages with frames.
    virtual void RemoveFormatting(CleanupFlags whichFormats) = 0;

    virtual bool ShowSaveButton() const = 0;
    virtual void setShowSaveButton(bool show) = 0;
    // True when the document changed since it was loaded or saved with cleanDirtyFlag.
    virtual bool IsDirty() const = 0;
    virtual QString SourceURL() const = 0;
    virtual void setSourceURL(const QString& url) = 0;
    virtual bool SettingAutoFormat() const = 0;
    virtual void setSettingAutoFormat(bool on) = 0;
    virtual QColor SettingColorHighlight() const = 0;
    virtual void setSettingColorHighlight(const QColor& colour) = 0;
    virtual QColor SettingMorselTextColor() const = 0;
    virtual void setSettingMorselTextColor(const QColor& colour) = 0;
    virtual QColor SettingMorselBackColor() const = 0;
    virtual void setSettingMorselBackColor(const QColor& colour) = 0;
    virtual QString SettingFontName() const = 0;
    virtual void setSettingFontName(const QString& name) = 0;
    // 0 leaves the size alone; 1 to 8 pick the size boxes' items "Normal" to "7 (36 pt)".
    virtual int SettingFontSize() const = 0;
    virtual void setSettingFontSize(int size) = 0;
    // The browser widget (a QWebEngineView).
    virtual QWidget* WebBrowser() const = 0;
};

#define IQZHTMLEditor_iid "org.norvane.vistrel.IQZHTMLEditor/2.0"
Q_DECLARE_INTERFACE(IQZHTMLEditor, IQZHTMLEditor_iid)
