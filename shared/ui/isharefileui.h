#pragma once

// The item details control's interface, called by the upload list on the GUI thread. Every member
// answers AutomationResult::S_OK, S_FALSE when it did not take place, or a failure code for a broken
// call; flags are automation booleans (a put stores true only for VARIANT_TRUE). The control reports
// its preparation by posting ControlNotice::PrepareNotice to its ParentWindow.
#include "vistrel_ui_export.h"

#include <QString>
#include <QtPlugin>

class QObject;

class VISTREL_UI_EXPORT IShareFileUI {
public:
    virtual ~IShareFileUI() = default;

    virtual qint32 OpenURL() = 0;
    virtual qint32 get_IsPage(qint32& isPage) = 0;
    virtual qint32 put_IsPage(qint32 isPage) = 0;
    virtual qint32 get_SavePath(QString& savePath) = 0;
    virtual qint32 put_SavePath(const QString& savePath) = 0;
    virtual qint32 get_DocumentName(QString& name) = 0;
    virtual qint32 put_DocumentName(const QString& name) = 0;
    virtual qint32 get_IsLink(qint32& isLink) = 0;
    virtual qint32 put_IsLink(qint32 isLink) = 0;
    virtual qint32 get_SourceURL(QString& sourceUrl) = 0;
    virtual qint32 put_SourceURL(const QString& sourceUrl) = 0;
    virtual qint32 SetDimension(qint32 width, qint32 height) = 0;
    virtual qint32 get_InitialThumbnailPath(QString& path) = 0;
    virtual qint32 put_InitialThumbnailPath(const QString& path) = 0;
    virtual qint32 get_FolderCache(QString& folderCache) = 0;
    virtual qint32 put_FolderCache(const QString& folderCache) = 0;
    virtual qint32 get_ThumbnailBasePath(QString& basePath) = 0;
    virtual qint32 get_DocumentDetails(QString& documentXml) = 0;
    // The window that receives the control's notices; the control does not own it.
    virtual qint32 get_ParentWindow(QObject*& window) = 0;
    virtual qint32 put_ParentWindow(QObject* window) = 0;
    virtual qint32 get_URL(QString& url) = 0;
    virtual qint32 put_URL(const QString& url) = 0;
    virtual qint32 CancelPrepare() = 0;
    virtual qint32 get_FailedThumbnailPath(QString& path) = 0;
    virtual qint32 put_FailedThumbnailPath(const QString& path) = 0;
    virtual qint32 get_ScaleToSize(qint32& scaleToSize) = 0;
    virtual qint32 put_ScaleToSize(qint32 scaleToSize) = 0;
    virtual qint32 get_IsImage(qint32& isImage) = 0;
    virtual qint32 ShowEditor() = 0;
    virtual qint32 get_Description(QString& description) = 0;
    virtual qint32 put_Description(const QString& description) = 0;
    virtual qint32 get_ConvertDocumentSettings(qint32& convert) = 0;
    virtual qint32 put_ConvertDocumentSettings(qint32 convert) = 0;
    virtual qint32 get_PopularTags(QString& tags) = 0;
    virtual qint32 put_PopularTags(const QString& tags) = 0;
    virtual qint32 get_Tags(QString& tags) = 0;
    virtual qint32 put_Tags(const QString& tags) = 0;
};

#define IShareFileUI_iid "org.norvane.vistrel.IShareFileUI/1.0"
Q_DECLARE_INTERFACE(IShareFileUI, IShareFileUI_iid)
