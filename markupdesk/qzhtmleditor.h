#pragma once

// The HTML editor control ("QZHTMLEditor") other windows embed: two toolbars with the font-name and
// font-size boxes above an editing surface (DezirorHTMLView). Its members go to the surface; the
// surface's events are handled here (the "Change Formatting" button waits for the load; the keys
// the surface needs stay with it) and raised again with the same arguments. It also draws its loaded
// document into a picture off screen (IPageSnapshot), for the cards of web-page items. GUI thread only.
#include "controls/ipagesnapshot.h"
#include "controls/iqzhtmleditor.h"
#include "controls/iqzhtmleditorevents.h"

#include <QPointer>
#include <QWidget>

class DezirorHTMLView;
class EditorToolbars;
class PageRenderer;

class QZHTMLEditor : public QWidget, public IQZHTMLEditor, public IQZHTMLEditorEvents, public IPageSnapshot {
    Q_OBJECT
    Q_INTERFACES(IQZHTMLEditor IQZHTMLEditorEvents IPageSnapshot)
    Q_PROPERTY(bool ShowSaveButton READ ShowSaveButton WRITE setShowSaveButton)
    Q_PROPERTY(bool IsDirty READ IsDirty)
    // A document (not the empty start page) has loaded and is ready for editing.
    Q_PROPERTY(bool HasDocument READ hasDocument)
    Q_PROPERTY(QString SourceURL READ SourceURL WRITE setSourceURL)
    Q_PROPERTY(bool SettingAutoFormat READ SettingAutoFormat WRITE setSettingAutoFormat)
    Q_PROPERTY(QColor SettingColorHighlight READ SettingColorHighlight WRITE setSettingColorHighlight)
    Q_PROPERTY(QColor SettingMorselTextColor READ SettingMorselTextColor WRITE setSettingMorselTextColor)
    Q_PROPERTY(QColor SettingMorselBackColor READ SettingMorselBackColor WRITE setSettingMorselBackColor)
    Q_PROPERTY(QString SettingFontName READ SettingFontName WRITE setSettingFontName)
    Q_PROPERTY(int SettingFontSize READ SettingFontSize WRITE setSettingFontSize)

public:
    explicit QZHTMLEditor(QWidget* parent = nullptr);

    void GotoURL(const QString& url, bool newMorsel, bool fromClipboard, bool quickLoad, bool scrollToEnd,
        CleanupFlags removeFormatting) override;
    bool Save(bool cleanDirtyFlag) override;
    bool InsertHTML(const QString& html) override;
    bool SaveAs(const QString& path, bool isUrl) override;
    void RemoveFormatting(CleanupFlags whichFormats) override;
    bool ShowSaveButton() const override { return m_showSaveButton; }
    void setShowSaveButton(bool show) override;
    bool IsDirty() const override;
    QString SourceURL() const override;
    void setSourceURL(const QString& url) override;
    bool SettingAutoFormat() const override;
    void setSettingAutoFormat(bool on) override;
    QColor SettingColorHighlight() const override;
    void setSettingColorHighlight(const QColor& colour) override;
    QColor SettingMorselTextColor() const override;
    void setSettingMorselTextColor(const QColor& colour) override;
    QColor SettingMorselBackColor() const override;
    void setSettingMorselBackColor(const QColor& colour) override;
    QString SettingFontName() const override;
    void setSettingFontName(const QString& name) override;
    int SettingFontSize() const override;
    void setSettingFontSize(int size) override;
    QWidget* WebBrowser() const override;
    bool TakePageSnapshot(QSize largest) override;

    bool hasDocument() const;
    DezirorHTMLView* view() const { return m_view; }
    EditorToolbars* toolbars() const { return m_toolbars; }
    // Runs a toolbar or menu command by its number (MarkupCommand).
    void runCommand(int command);

Q_SIGNALS:
    void OnStartLoad() override;
    void OnEndLoad(int scriptCount) override;
    void OnLoadProgress(int progress) override;
    void OnSaveProgress(int progress, const QString& status) override;
    void saveFinished(bool ok, const QString& reason) override;
    void loadFailed(const QString& reason) override;
    void pageSnapshot(const QImage& page) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onStartLoad();
    void onEndLoad(int scriptCount);
    void chooseColour(const QString& mode);
    void askAddress(const QString& command, const QString& label);
    void confirmRemoveScripts();
    void inform(const QString& text);

    DezirorHTMLView* m_view;
    EditorToolbars* m_toolbars;
    QPointer<PageRenderer> m_snapshot;
    bool m_showSaveButton = false;
    bool m_quickLoad = true;
    bool m_hasScripts = false;
    bool m_keysKept = false;
};
