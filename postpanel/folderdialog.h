#pragma once

// The folder dialog (dialog 105 "New Vistrel Folder"): in create mode the name, description, tags and
// sharing of a new folder, created through the agent when the user presses OK; in members mode the
// member addresses of one of the user's folders. GUI thread only; modal. The dialog uses the agent
// port it is given and does not own it. The creation answers later: meanwhile OK is disabled and the
// dialog (and the window under it) keeps answering; Cancel leaves it (the agent still adds the folder
// to its list once the service made it). A failed creation shows the agent's reason and keeps the
// dialog open with the user's entries.
#include "core/folderrecord.h"
#include "core/memberlist.h"

#include <QDialog>

class AgentPort;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class LinkLabel;

class FolderDialog : public QDialog {
    Q_OBJECT

public:
    FolderDialog(AgentPort& agent, QWidget* parent = nullptr);

    // Switches to members mode for `folder`, listing the addresses of its members but the owner.
    void setMembersMode(const FolderRecord& folder, const MemberList& members);
    bool isMembersMode() const { return m_membersMode; }

    // A creation was asked for and has not been answered yet.
    bool isCreating() const { return m_creating; }
    // The folder the agent created (create mode, after OK).
    const FolderRecord& createdFolder() const { return m_created; }
    // The text of the address box.
    QString addresses() const;
    // "Share with friends, family and colleagues" is chosen (create mode).
    bool sharesWithFriends() const;

    void accept() override;

private:
    void createChildren();
    void nameChanged();
    void updateEnabling();
    void suggestTags();
    void pickPopularTags();
    void pickAddresses();
    void layOutMembersMode();

    AgentPort& m_agent;
    bool m_membersMode = false;
    bool m_creating = false;
    FolderRecord m_created;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_tags = nullptr;
    QLineEdit* m_webName = nullptr;
    QPlainTextEdit* m_addressBox = nullptr;
    QLabel* m_addressCaption = nullptr;
    LinkLabel* m_addressBookLink = nullptr;
    QRadioButton* m_world = nullptr;
    QRadioButton* m_friends = nullptr;
    QRadioButton* m_private = nullptr;
    QPushButton* m_ok = nullptr;
};
