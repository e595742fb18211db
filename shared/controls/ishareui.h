#pragma once

// The upload list control's interface ("postpanel.ShareUI"), called by its host on the GUI thread.
// Properties are read by a getter named like the property and written by set<Property>; a member that
// may not take place answers false. The control's events are those of IQZHTMLEditorEvents, raised as
// Qt signals of the control object (OnStartLoad, then OnSaveProgress with a percentage while the items
// prepare and PreparationProgress::AllPrepared once they all are).
#include "controls/shareitemtype.h"

#include <QString>
#include <QtPlugin>

class IShareUI {
public:
    virtual ~IShareUI() = default;

    // Hands every item to the agent as one upload job into the selected folder. False when nothing
    // was uploaded: an item without a name, no folder selected, or the agent refused (it was told).
    virtual bool UploadCurrentFile() = 0;
    // Whether the one item of a note opens its editor once prepared.
    virtual bool ShowEditor() const = 0;
    virtual void setShowEditor(bool show) = 0;
    // Empty when no folder is selected; a folder the list does not hold selects nothing.
    virtual QString SelectedFolderUUID() const = 0;
    virtual void setSelectedFolderUUID(const QString& folderUuid) = 0;
    virtual QString FolderCache() const = 0;
    virtual void setFolderCache(const QString& folderCache) = 0;
    virtual QString InitialThumbnailPath() const = 0;
    virtual void setInitialThumbnailPath(const QString& path) = 0;
    // Starts preparing the items (after the image and Word questions where the settings ask them).
    virtual void Start() = 0;
    // False when the item control could not be made; the item is then left out.
    virtual bool AddItem(const QString& url, const QString& documentName, const QString& savePath,
        const QString& sourceUrl, const QString& description, ShareItemType itemType, int width, int height)
        = 0;
    // One item without tabs (true) or a tab per item.
    virtual bool SingleFile() const = 0;
    virtual void setSingleFile(bool singleFile) = 0;
    virtual void CancelPrepare() = 0;
    virtual QString FailedThumbnailPath() const = 0;
    virtual void setFailedThumbnailPath(const QString& path) = 0;
    // Asks for the image settings; the pictures are prepared again when they changed.
    virtual void ShowImageSettings() = 0;
    virtual bool HasImages() const = 0;
    // Asks for tags and adds them to every item's own.
    virtual void ShowTagEverything() = 0;
};

#define IShareUI_iid "org.norvane.vistrel.IShareUI/2.0"
Q_DECLARE_INTERFACE(IShareUI, IShareUI_iid)
