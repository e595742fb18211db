#pragma once

// The item details control ("itemsheet.ShareFileUI"): one item's name, description, tags and source
// address as the user edits them, its preparation for upload (pictures shrunk with side files on a
// worker under the process-wide image slot, Word documents converted to HTML on a worker, web pages
// loaded, saved with their resources and rendered into a card by a hidden page loader), and the
// finished details as a document record. A page that is not saved within the loader's time limit
// is reported ready all the same, with pageError saying why. ShowEditor, the Edit Content link and a
// click in the Thumbnail box of a page open the page editor (window-modal, not waited for). GUI thread only; owned by
// its parent. Preparation is reported by posting ControlNotice::PrepareNotice to ParentWindow (Started, then Ready);
// every preparation ends in Ready, a failed one included; its worker starts once the GUI thread is back in its event
// loop. Destruction stops the workers: a picture job is cancelled without waiting for it (it removes what it wrote), a
// Word conversion is waited for. Its children are made when it is first shown (an upload list holds many items and
// shows one at a time); until then the members keep what the children will show.
#include "controls/controlnotice.h"
#include "controls/isharefileui.h"
#include "itemkind.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConversionWorker;
class EditHtmlDialog;
class LinkLabel;
class PageLoader;
class PictureWorker;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class ThumbnailBox;

class ShareFileUI : public QWidget, public IShareFileUI {
    Q_OBJECT
    Q_INTERFACES(IShareFileUI)
    Q_PROPERTY(bool IsPage READ IsPage WRITE setIsPage)
    Q_PROPERTY(QString SavePath READ SavePath WRITE setSavePath)
    Q_PROPERTY(QString DocumentName READ DocumentName WRITE setDocumentName)
    Q_PROPERTY(bool IsLink READ IsLink WRITE setIsLink)
    Q_PROPERTY(QString SourceURL READ SourceURL WRITE setSourceURL)
    Q_PROPERTY(QString InitialThumbnailPath READ InitialThumbnailPath WRITE setInitialThumbnailPath)
    Q_PROPERTY(QString FolderCache READ FolderCache WRITE setFolderCache)
    Q_PROPERTY(QString ThumbnailBasePath READ ThumbnailBasePath)
    Q_PROPERTY(QString DocumentDetails READ DocumentDetails)
    Q_PROPERTY(QObject* ParentWindow READ ParentWindow WRITE setParentWindow)
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QString FailedThumbnailPath READ FailedThumbnailPath WRITE setFailedThumbnailPath)
    Q_PROPERTY(int ScaleToSize READ ScaleToSize WRITE setScaleToSize)
    Q_PROPERTY(bool IsImage READ IsImage)
    Q_PROPERTY(QString Description READ Description WRITE setDescription)
    Q_PROPERTY(int ConvertDocumentSettings READ ConvertDocumentSettings WRITE setConvertDocumentSettings)
    Q_PROPERTY(QString PopularTags READ PopularTags WRITE setPopularTags)
    Q_PROPERTY(QString Tags READ Tags WRITE setTags)

public:
    explicit ShareFileUI(QWidget* parent = nullptr);
    ~ShareFileUI() override;

    void OpenURL() override;
    bool IsPage() const override { return m_isPage; }
    void setIsPage(bool isPage) override { m_isPage = isPage; }
    QString SavePath() const override;
    void setSavePath(const QString& savePath) override;
    QString DocumentName() const override { return readText(Field::Name); }
    void setDocumentName(const QString& name) override { writeText(Field::Name, name); }
    bool IsLink() const override { return m_isLink; }
    void setIsLink(bool isLink) override { m_isLink = isLink; }
    QString SourceURL() const override { return readText(Field::Source); }
    void setSourceURL(const QString& sourceUrl) override { writeText(Field::Source, sourceUrl); }
    void SetDimension(int width, int height) override;
    QString InitialThumbnailPath() const override { return m_initialThumbnailPath; }
    void setInitialThumbnailPath(const QString& path) override { m_initialThumbnailPath = path; }
    QString FolderCache() const override { return m_folderCache; }
    void setFolderCache(const QString& folderCache) override { m_folderCache = folderCache; }
    QString ThumbnailBasePath() const override { return m_thumbnailBasePath; }
    QString DocumentDetails() const override;
    QObject* ParentWindow() const override { return m_parentWindow; }
    void setParentWindow(QObject* window) override { m_parentWindow = window; }
    QString URL() const override { return m_url; }
    void setURL(const QString& url) override { m_url = url; }
    void CancelPrepare() override { stopWorkers(); }
    QString FailedThumbnailPath() const override { return m_failedThumbnailPath; }
    void setFailedThumbnailPath(const QString& path) override { m_failedThumbnailPath = path; }
    int ScaleToSize() const override { return m_scaleToSize; }
    void setScaleToSize(int scaleToSize) override { m_scaleToSize = scaleToSize; }
    bool IsImage() const override;
    bool ShowEditor() override;
    QString Description() const override { return readText(Field::Description); }
    void setDescription(const QString& description) override { writeText(Field::Description, description); }
    int ConvertDocumentSettings() const override { return m_convertDocuments; }
    void setConvertDocumentSettings(int convert) override { m_convertDocuments = convert; }
    QString PopularTags() const override { return m_popularTags; }
    void setPopularTags(const QString& tags) override;
    QString Tags() const override { return readText(Field::Tags); }
    void setTags(const QString& tags) override { writeText(Field::Tags, tags); }

    // The kind decided by the last OpenURL; none before it.
    std::optional<ItemKind::Kind> kind() const { return m_kind; }
    // Of the last picture preparation: 0 failed, 1 side files made, 2 picture too small for them.
    int thumbnailResult() const { return m_thumbnailResult; }
    // Why the last Word conversion failed; empty after a success or when none ran.
    QString conversionError() const { return m_conversionError; }
    // Why the last picture preparation failed (also the Thumbnail box's tool tip); empty after a
    // success or when none ran.
    QString pictureError() const { return m_pictureError; }
    // Why the last page preparation failed; empty after a success or when none ran.
    QString pageError() const { return m_pageError; }
    // How long a page may take to load, save and render before the item gives up on it.
    void setPageTimeLimit(std::chrono::milliseconds limit);
    // The hidden page loader, once a page needed it.
    PageLoader* pageLoader() const { return m_pageLoader; }
    // The page editor while it is open.
    EditHtmlDialog* pageEditor() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void editorSaved(bool ok, const QString& reason);

private:
    // The texts the user edits.
    enum class Field { Name, Source, Description, Tags, Count };

    void createChildren();
    void applyKindLayout();
    void showKindChildren();
    void showThumbnail(const QString& path);
    void reportPrepare(ControlNotice::Preparation preparation);
    void startPicture();
    void startConversion();
    void startPage();
    void pageStarted();
    void pageProgress(int percent, const QString& status);
    void pageDone(bool ok, bool cardWritten, const QString& error);
    void showPageState();
    void editorSave();
    void editorClosed(int result);
    void startSoon(std::function<void()> start);
    void stopWorkers();
    void pictureDone(qintptr ticket);
    void conversionDone(qintptr ticket, ControlNotice::Conversion conversion);
    void suggestTags();
    void pickPopularTags();
    QLineEdit* lineBox(Field field) const;
    QString readText(Field field) const;
    void writeText(Field field, const QString& text);

    QString m_url;
    QString m_savePath;
    bool m_isPage = false;
    bool m_isLink = false;
    QString m_folderCache;
    QString m_initialThumbnailPath;
    QString m_failedThumbnailPath;
    QString m_thumbnailBasePath;
    int m_scaleToSize = 800;
    int m_convertDocuments = 0;
    QString m_popularTags;
    QPointer<QObject> m_parentWindow;
    int m_width = 0;
    int m_height = 0;
    std::optional<ItemKind::Kind> m_kind;
    int m_thumbnailResult = 0;
    QString m_conversionError;
    QString m_pictureError;
    QString m_pageError;
    // While the page loader works: the Edit Content link and the Thumbnail box wait, the progress shows.
    bool m_pageBusy = false;
    int m_pageProgress = 0;
    QString m_pageStatusText;
    PageLoader* m_pageLoader = nullptr;
    std::chrono::milliseconds m_pageTimeLimit;
    QPointer<EditHtmlDialog> m_pageEditor;
    // A picture pass that replaced SavePath with a prepared file remembers what it replaced, so a
    // later pass starts from the item's own file again.
    QString m_savePathBeforePreparation;
    QString m_preparedSavePath;

    // Each OpenURL starts a new ticket; notices of older workers are ignored.
    qintptr m_ticket = 0;
    bool m_startPending = false;
    std::unique_ptr<PictureWorker> m_pictureWorker;
    std::unique_ptr<ConversionWorker> m_conversionWorker;

    // What the children show, until they are made.
    std::array<QString, size_t(Field::Count)> m_texts;
    QString m_thumbnailPicture;

    bool m_childrenMade = false;
    QPointer<QLineEdit> m_nameBox;
    QPointer<QLineEdit> m_sourceBox;
    QPointer<QPlainTextEdit> m_descriptionBox;
    QPointer<QLineEdit> m_tagsBox;
    QLabel* m_sourceCaption = nullptr;
    LinkLabel* m_popularTagsLink = nullptr;
    QLabel* m_thumbnailCaption = nullptr;
    ThumbnailBox* m_thumbnailBox = nullptr;
    LinkLabel* m_editContentLink = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;
};
