#pragma once

// The item details control's interface ("itemsheet.ShareFileUI"), called by the upload list on the
// GUI thread. Properties are read by a getter named like the property and written by set<Property>;
// a member that may not take place answers false. The control reports its preparation by posting
// ControlNotice::PrepareNotice to its ParentWindow (Started, then Ready once done, a failed
// preparation included).
#include <QString>
#include <QtPlugin>

class QObject;

class IShareFileUI {
public:
    virtual ~IShareFileUI() = default;

    // Decides what the item is and starts its preparation.
    virtual void OpenURL() = 0;
    virtual bool IsPage() const = 0;
    virtual void setIsPage(bool isPage) = 0;
    // For a link, the address in its source box.
    virtual QString SavePath() const = 0;
    virtual void setSavePath(const QString& savePath) = 0;
    virtual QString DocumentName() const = 0;
    virtual void setDocumentName(const QString& name) = 0;
    virtual bool IsLink() const = 0;
    virtual void setIsLink(bool isLink) = 0;
    virtual QString SourceURL() const = 0;
    virtual void setSourceURL(const QString& sourceUrl) = 0;
    // 0 stands for the default size; others are raised to the smallest one.
    virtual void SetDimension(int width, int height) = 0;
    virtual QString InitialThumbnailPath() const = 0;
    virtual void setInitialThumbnailPath(const QString& path) = 0;
    virtual QString FolderCache() const = 0;
    virtual void setFolderCache(const QString& folderCache) = 0;
    // Empty until a picture preparation made the side files.
    virtual QString ThumbnailBasePath() const = 0;
    // The item's document record as XML text.
    virtual QString DocumentDetails() const = 0;
    // The object that receives the control's notices; the control does not own it.
    virtual QObject* ParentWindow() const = 0;
    virtual void setParentWindow(QObject* window) = 0;
    virtual QString URL() const = 0;
    virtual void setURL(const QString& url) = 0;
    virtual void CancelPrepare() = 0;
    virtual QString FailedThumbnailPath() const = 0;
    virtual void setFailedThumbnailPath(const QString& path) = 0;
    // The longest side a picture is shrunk to; -1 leaves it as it is.
    virtual int ScaleToSize() const = 0;
    virtual void setScaleToSize(int scaleToSize) = 0;
    virtual bool IsImage() const = 0;
    // False when there is no editor to open for the item.
    virtual bool ShowEditor() = 0;
    virtual QString Description() const = 0;
    virtual void setDescription(const QString& description) = 0;
    // 1 converts a Word document to a page before it is uploaded; 0 uploads it as it is.
    virtual int ConvertDocumentSettings() const = 0;
    virtual void setConvertDocumentSettings(int convert) = 0;
    // The user's popular tags, separated by commas.
    virtual QString PopularTags() const = 0;
    virtual void setPopularTags(const QString& tags) = 0;
    virtual QString Tags() const = 0;
    virtual void setTags(const QString& tags) = 0;
};

#define IShareFileUI_iid "org.norvane.vistrel.IShareFileUI/2.0"
Q_DECLARE_INTERFACE(IShareFileUI, IShareFileUI_iid)
