#pragma once

// The upload list control ("postpanel.ShareUI"): one page per item to upload, each hosting an item
// details control made by its programmatic identifier; the user's folders to upload into, their
// sharing and members; and the hand-over of all items to the agent as one upload job. GUI thread
// only; owned by its host, and it owns its item controls and its connection to the agent. Item
// controls report their preparation by posting PrepareNotice to this control, which turns the
// notices into OnStartLoad / OnSaveProgress events of the advised sinks. Failures of the agent are
// shown in the message window; members answer the result codes of IShareUI.
#include "agentport.h"
#include "connectionpoint.h"
#include "foldercollection.h"
#include "iqzhtmleditoreventssource.h"
#include "ishareui.h"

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

class ShareUI : public QWidget, public IShareUI, public IQZHTMLEditorEventsSource {
    Q_OBJECT
    Q_INTERFACES(IShareUI IQZHTMLEditorEventsSource)

public:
    explicit ShareUI(QWidget* parent = nullptr);
    ~ShareUI() override;

    qint32 UploadCurrentFile() override;
    qint32 get_ShowEditor(qint32& showEditor) override;
    qint32 put_ShowEditor(qint32 showEditor) override;
    qint32 get_SelectedFolderUUID(QString& folderUuid) override;
    qint32 put_SelectedFolderUUID(const QString& folderUuid) override;
    qint32 get_FolderCache(QString& folderCache) override;
    qint32 put_FolderCache(const QString& folderCache) override;
    qint32 get_InitialThumbnailPath(QString& path) override;
    qint32 put_InitialThumbnailPath(const QString& path) override;
    qint32 Start() override;
    qint32 AddItem(const QString& url, const QString& documentName, const QString& savePath, const QString& sourceUrl,
        const QString& description, qint32 itemType, qint32 width, qint32 height) override;
    qint32 get_SingleFile(qint32& singleFile) override;
    qint32 put_SingleFile(qint32 singleFile) override;
    qint32 CancelPrepare() override;
    qint32 get_FailedThumbnailPath(QString& path) override;
    qint32 put_FailedThumbnailPath(const QString& path) override;
    qint32 ShowImageSettings() override;
    qint32 get_HasImages(qint32& hasImages) override;
    qint32 ShowTagEverything() override;

    quint32 advise(_IQZHTMLEditorEvents* sink) override { return m_events.advise(sink); }
    bool unadvise(quint32 cookie) override { return m_events.unadvise(cookie); }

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
    qint32 preparationPass(bool imagesOnly);
    qint32 openItems(bool imagesOnly);
    void prepareNotice(qintptr finished);
    void itemNotice(qsizetype index, qintptr finished);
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
    ConnectionPoint<_IQZHTMLEditorEvents> m_events;

    QWidget* m_tabArea = nullptr;
    QTabBar* m_tabBar = nullptr;
    FolderListView* m_folderList = nullptr;
    LinkLabel* m_membersLink = nullptr;
    LinkLabel* m_folderSettingsLink = nullptr;
    QCheckBox* m_notifyBox = nullptr;
    QCheckBox* m_introductionBox = nullptr;
};
