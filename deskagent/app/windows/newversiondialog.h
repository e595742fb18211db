#pragma once

#include "agentids.h"
#include "service/serviceclient.h"

#include <QDialog>

class QComboBox;
class QRadioButton;

// Offers the client version the service announced. "OK" with "Yes" chosen opens the download
// page; "No" opens nothing.
class NewVersionDialog : public QDialog {
    Q_OBJECT

public:
    using enum AgentIds::Button;
    using enum AgentIds::NewVersion::Control;

    explicit NewVersionDialog(const VersionNotice& notice, QWidget* parent = nullptr);

    // What "OK" found chosen: true for "Yes".
    bool downloadChosen() const { return m_downloadChosen; }

    void accept() override;

private:
    VersionNotice m_notice;
    QRadioButton* m_yes = nullptr;
    QComboBox* m_remindAfter = nullptr;
    bool m_downloadChosen = false;
};
