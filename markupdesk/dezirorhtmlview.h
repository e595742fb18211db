#pragma once

// The editing surface ("DezirorHTMLView"): a browser view showing a morsel in design mode. The
// document lives in the browser; each operation is a small call into the editor's script world of
// the page, answered later on the GUI thread. Loading, clean-up after a new morsel's load and saving
// report through the IQZHTMLEditorEvents signals. Until a document other than the empty start page
// has loaded, the operations do nothing. A load ends in OnEndLoad or in loadFailed, never neither: a
// page that does not finish within the load time-out, a file the browser would download and a
// document that is not HTML (text, a picture) fail with the reason.
#include "controls/idezirorhtmlviewui.h"
#include "controls/iqzhtmleditorevents.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class MarkupPage;
class MorselSaver;
class PageBridge;
class QWebChannel;
class QWebEngineView;

class DezirorHTMLView : public QWidget, public IDezirorHTMLViewUI, public IQZHTMLEditorEvents {
    Q_OBJECT
    Q_INTERFACES(IQZHTMLEditor IDezirorHTMLViewUI IQZHTMLEditorEvents)
    Q_PROPERTY(bool IsDirty READ IsDirty)
    Q_PROPERTY(QString SourceURL READ SourceURL WRITE setSourceURL)
    Q_PROPERTY(bool SettingAutoFormat READ SettingAutoFormat WRITE setSettingAutoFormat)
    Q_PROPERTY(QColor SettingColorHighlight READ SettingColorHighlight WRITE setSettingColorHighlight)
    Q_PROPERTY(QColor SettingMorselTextColor READ SettingMorselTextColor WRITE setSettingMorselTextColor)
    Q_PROPERTY(QColor SettingMorselBackColor READ SettingMorselBackColor WRITE setSettingMorselBackColor)
    Q_PROPERTY(QString SettingFontName READ SettingFontName WRITE setSettingFontName)
    Q_PROPERTY(int SettingFontSize READ SettingFontSize WRITE setSettingFontSize)
    // How long a document may take to load before the load fails, in milliseconds; a load under
    // way counts the new time from when it is set.
    Q_PROPERTY(int loadTimeout READ loadTimeout WRITE setLoadTimeout)

public:
    static const QUrl startPage;
    static constexpr int defaultLoadTimeoutMs = 60000;

    explicit DezirorHTMLView(QWidget* parent = nullptr);
    ~DezirorHTMLView() override;

    void GotoURL(const QString& url, bool newMorsel, bool fromClipboard, bool quickLoad, bool scrollToEnd,
        CleanupFlags removeFormatting) override;
    bool Save(bool cleanDirtyFlag) override;
    bool InsertHTML(const QString& html) override;
    bool SaveAs(const QString& path, bool isUrl) override;
    void RemoveFormatting(CleanupFlags whichFormats) override;
    void FormatSelected(const QString& formatType) override;
    void FormatSelectedWith(const QString& formatType, const QString& value) override;
    void ChangeFont(const QString& fontName) override;
    void ChangeFontSize(int size) override;
    void ChangeColor(const QString& colorMode, const QColor& colour) override;
    void GetCurrentColor(const QString& colorMode, std::function<void(std::optional<QColor>)> done) override;
    bool ChangeDirection(bool leftToRight) override;
    void AutoFormat() override;

    // The view has no save button; the editor keeps that setting.
    bool ShowSaveButton() const override { return false; }
    void setShowSaveButton(bool) override { }
    bool IsDirty() const override;
    QString SourceURL() const override { return m_sourceUrl; }
    void setSourceURL(const QString& url) override { m_sourceUrl = url; }
    bool SettingAutoFormat() const override { return m_autoFormat; }
    void setSettingAutoFormat(bool on) override { m_autoFormat = on; }
    QColor SettingColorHighlight() const override { return m_highlight; }
    void setSettingColorHighlight(const QColor& colour) override { m_highlight = colour; }
    QColor SettingMorselTextColor() const override { return m_textColour; }
    void setSettingMorselTextColor(const QColor& colour) override { m_textColour = colour; }
    QColor SettingMorselBackColor() const override { return m_backColour; }
    void setSettingMorselBackColor(const QColor& colour) override { m_backColour = colour; }
    QString SettingFontName() const override { return m_fontName; }
    void setSettingFontName(const QString& name) override { m_fontName = name; }
    int SettingFontSize() const override { return m_fontSize; }
    void setSettingFontSize(int size) override { m_fontSize = size; }
    QWidget* WebBrowser() const override;
    int loadTimeout() const { return m_loadTimer.interval(); }
    void setLoadTimeout(int milliseconds) { m_loadTimer.setInterval(milliseconds); }

    // The file path saving writes to; empty for a new morsel not yet saved.
    QString filePath() const { return m_filePath; }
    bool hasDocument() const { return m_loaded; }

Q_SIGNALS:
    void OnStartLoad() override;
    void OnEndLoad(int scriptCount) override;
    void OnLoadProgress(int progress) override;
    void OnSaveProgress(int progress, const QString& status) override;
    void saveFinished(bool ok, const QString& reason) override;
    void loadFailed(const QString& reason) override;
    // A resource could not be copied while saving and keeps its address.
    void resourceSkipped(const QString& address, const QString& reason);

private:
    using Answer = std::function<void(const QVariant&)>;
    void call(const QString& function, const QJsonArray& arguments, Answer answer = {});
    void makePage();
    void onLoadStarted();
    void onLoadProgress(int percent);
    void onLoadFinished(bool ok);
    void onDocumentType(const QString& type);
    void failLoad(const QString& reason);
    static QString failedLoadReason(const QUrl& url);
    static QString notHtmlReason(const QUrl& url, const QString& type);
    void afterLoad(int scriptCount);
    void onCleanup(const QVariant& result);
    void onSaveEnded(bool ok, const QString& reason, bool cleanDirtyFlag);
    bool isStartPage(const QUrl& url) const;

    QWebEngineView* m_browser;
    MarkupPage* m_page;
    PageBridge* m_bridge;
    QWebChannel* m_channel;
    QPointer<MorselSaver> m_saver;
    QTimer m_loadTimer;

    QString m_filePath;
    QString m_savedPath;
    bool m_newMorsel = true;
    bool m_fromClipboard = false;
    bool m_quickLoad = false;
    bool m_scrollToEnd = false;
    CleanupFlags m_cleanup;
    bool m_isAddress = false;
    QString m_sourceUrl;
    bool m_firstLoadPending = true;
    bool m_startRaised = false;
    bool m_loaded = false;
    bool m_loading = false; // a document (not the start page) is loading
    bool m_dirty = false;

    bool m_autoFormat = false;
    QColor m_highlight { 255, 215, 0 };
    QColor m_backColour { 255, 255, 255 };
    QColor m_textColour { 0, 0, 0 };
    QString m_fontName = QStringLiteral("Verdana");
    int m_fontSize = 0;
};
