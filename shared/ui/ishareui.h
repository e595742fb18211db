#pragma once

// The upload list control's interface, called by its host on the GUI thread. Every member answers
// AutomationResult::S_OK, S_FALSE when it did not take place, or a failure code for a broken call;
// flags are automation booleans (a put stores true only for VARIANT_TRUE). Its events come through
// IQZHTMLEditorEventsSource.
#include "vistrel_ui_export.h"

#include <QString>
#include <QtPlugin>

class VISTREL_UI_EXPORT IShareUI {
public:
    virtual ~IShareUI() = default;

    virtual qint32 UploadCurrentFile() = 0;
    virtual qint32 get_ShowEditor(qint32& showEditor) = 0;
    virtual qint32 put_ShowEditor(qint32 showEditor) = 0;
    virtual qint32 get_SelectedFolderUUID(QString& folderUuid) = 0;
    virtual qint32 put_SelectedFolderUUID(const QString& folderUuid) = 0;
    virtual qint32 get_FolderCache(QString& folderCache) = 0;
    virtual qint32 put_FolderCache(const QString& folderCache) = 0;
    virtual qint32 get_InitialThumbnailPath(QString& path) = 0;
    virtual qint32 put_InitialThumbnailPath(const QString& path) = 0;
    virtual qint32 Start() = 0;
    // itemType: 1 a web page, 2 a web address uploaded as a link, anything else a file.
    virtual qint32 AddItem(const QString& url, const QString& documentName, const QString& savePath,
        const QString& sourceUrl, const QString& description, qint32 itemType, qint32 width, qint32 height)
        = 0;
    virtual qint32 get_SingleFile(qint32& singleFile) = 0;
    virtual qint32 put_SingleFile(qint32 singleFile) = 0;
    virtual qint32 CancelPrepare() = 0;
    virtual qint32 get_FailedThumbnailPath(QString& path) = 0;
    virtual qint32 put_FailedThumbnailPath(const QString& path) = 0;
    virtual qint32 ShowImageSettings() = 0;
    virtual qint32 get_HasImages(qint32& hasImages) = 0;
    virtual qint32 ShowTagEverything() = 0;
};

#define IShareUI_iid "org.norvane.vistrel.IShareUI/1.0"
Q_DECLARE_INTERFACE(IShareUI, IShareUI_iid)
