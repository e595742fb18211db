#pragma once

// The upload list control ("postpanel.ShareUI"): one page per item to upload, each hosting an item
// details control made by its programmatic identifier; the user's folders to upload into, their
// sharing and members; and the hand-over of all items to the agent as one upload job. GUI thread
// only; owned by its host, and it owns its item controls and its connection to the agent. Item
// controls report their preparation by posting PrepareNotice to this control, which turns the
// notices into its OnStartLoad / OnSaveProgress signals. Failures of the agent are shown in the
// message window.
#include "controls/controlnotice.h"
#include "controls/iqzhtmleditorevents.h"
#include "controls/ishareui.h"
#include "dbus/agentport.h"
#include "foldercollection.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class FolderListView;
class IShareFileUI;
class LinkLabel;
class QCheckBox;
class QLabel;
class QTabBar;

class ShareUI : public QWidget, public IShareUI, public IQZHTMLEditorEvents {
    Q_OBJECT
    Q_INTERFACES(IShareUI IQZHTMLEditorEvents)
    Q_PROPERTY(bool ShowEditor READ ShowEditor WRITE setShowEditor)
    Q_PROPERTY(QString SelectedFolderUUID READ SelectedFolderUUID WRITE setSelectedFolderUUID)
    Q_PROPERTY(QString FolderCache READ FolderCache WRITE setFolderCache)
    Q_PROPERTY(QString InitialThumbnailPath READ InitialThumbnailPath WRITE setInitialThumbnailPath)
    Q_PROPERTY(bool SingleFile READ SingleFile WRITE setSingleFile)
    Q_PROPERTY(QString FailedThumbnailPath READ FailedThumbnailPath WRITE setFailedThumbnailPath)
    Q_PROPERTY(bool HasImages READ HasImages)

public:
    explicit ShareUI(QWidget* parent = nullptr);
    ~ShareUI() override;

    bool UploadCurrentFile() override;
    bool ShowEditor() const override { return m_showEditor; }
    void setShowEditor(bool show) override { m_showEditor = show; }
    QString SelectedFolderUUID() const override;
    void setSelectedFolderUUID(const QString& folderUuid) override;
    QString FolderCache() const override { return m_folderCache; }
    void setFolderCache(const QString& folderCache) override { m_folderCache = folderCache; }
    QString InitialThumbnailPath() const override { return m_initialThumbnailPath; }
    void setInitialThumbnailPath(const QString& path) override { m_initialThumbnailPath = path; }
    void Start() override;
    bool AddItem(const QString& url, const QString& documentName, const QString& savePath, const QString& sourceUrl,
        const QString& description, ShareItemType itemType, int width, int height) override;
    bool SingleFile() const override { return m_singleFile; }
    void setSingleFile(bool singleFile) override { m_singleFile = singleFile; }
    void CancelPrepare() override;
    QString FailedThumbnailPath() const override { return m_failedThumbnailPath; }
    void setFailedThumbnailPath(const QString& path) override { m_failedThumbnailPath = path; }
    void ShowImageSettings() override;
    bool HasImages() const override { return m_hasImages; }
    void ShowTagEverything() override;

    // What the tests and the host's diagnostics read.
    int itemCount() const { return int(m_items.size()); }
    IShareFileUI* item(int index) const { return m_items.value(index).control; }
    QWidget* itemPage(int index) const { return m_items.value(index).page; }
    bool hasWordDocuments() const { return m_hasWordDocuments; }
    int resizeImages() const { return m_resizeImages; }
    int convertDocuments() const { return m_convertDocuments; }
    int passSize() const { return m_passSize; }
    // The job the last UploadCurrentFile opened on the agent (0: none).
    qint32 lastUploadId() const { return m_lastUploadId; }
    const FolderCollection& folders() const { return m_folders; }
    // The agent as this control reaches it (see AgentPort::open).
    AgentPort& agent() { return *m_agent; }
    QTabBar* tabBar() const { return m_tabBar; }
    // Runs the tab strip's context menu command on tab `index`, as choosing it after a right-click.
    void removeTab(int index);
    // Loads the folder list from the agent (Part of creation; again when a pass ends with none).
    void loadFolders();

    // The notify box's state, shared by every control of the process (initially checked).
    static bool rememberedNotifyState();

Q_SIGNALS:
    void OnStartLoad() override;
    void OnEndLoad(int scriptCount) override;
    void OnLoadProgress(int progress) override;
    void OnSaveProgress(int progress, const QString& status) override;
    void saveFinished(bool ok, const QString& reason) override;
    void loadFailed(const QString& reason) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> page;
        IShareFileUI* control = nullptr;
        // Opened by the current pass and not reported ready yet.
        bool pending = false;
    };

    void createChildren();
    void applyControlLayout();
    QRect pageArea() const;
    void showSelectedPage();
    void preparationPass(bool imagesOnly);
    void openItems(bool imagesOnly);
    void prepareNotice(ControlNotice::Preparation preparation);
    void itemNotice(qsizetype index, ControlNotice::Preparation preparation);
    void finishPass();
    void refreshFolderState();
    const FolderRecord* selectedFolder() const;
    void openTabMenu(const QPoint& position);
    void cancelOpenUpload();
    void showAgentError();
    void editMembers();
    void newFolder();
    void openMembersDialog(const QString& folderUuid, const QString& membersText);
    void addCreatedFolder(const FolderRecord& folder, bool withMembers, const QString& addresses);
    qsizetype folderIndexOf(const QString& folderUuid) const;
    void setMembersFromText(const QString& folderUuid, const QString& addresses);
    void refreshFolder(const QString& folderUuid);
    void openFolderSettings();

    QList<Item> m_items;
    bool m_singleFile = true;
    bool m_showEditor = false;
    QString m_folderCache;
    QString m_initialThumbnailPath;
    QString m_failedThumbnailPath;
    bool m_hasImages = false;
    bool m_hasWordDocuments = false;
    int m_resizeImages = 1;
    int m_convertDocuments = 0;
    int m_preparedCount = 0;
    int m_passSize = 0;
    qint32 m_uploadId = 0;
    qint32 m_lastUploadId = 0;
    std::unique_ptr<AgentPort> m_agent;
    bool m_agentReady = false;
    FolderCollection m_folders;

    QWidget* m_tabArea = nullptr;
    QTabBar* m_tabBar = nullptr;
    FolderListView* m_folderList = nullptr;
    LinkLabel* m_membersLink = nullptr;
    LinkLabel* m_folderSettingsLink = nullptr;
    QCheckBox* m_notifyBox = nullptr;
    QCheckBox* m_introductionBox = nullptr;
};
