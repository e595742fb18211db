#pragma once

#include "serviceclient.h"

#include <QDialog>

class QComboBox;
class QRadioButton;

// Offers the client version the service announced. "OK" with "Yes" chosen opens the download
// page; "No" opens nothing.
class NewVersionDialog : public QDialog {
    Q_OBJECT

public:
    enum Control {
        OkButton = 1,
        Message = 210,
        Yes = 212,
        No = 213,
        RemindAfter = 214,
    };

    explicit NewVersionDialog(const VersionNotice& notice, QWidget* parent = nullptr);

    // What "OK" found chosen: true for "Yes".
    bool downloadChosen() const { return m_downloadChosen; }

    void accept() override;

private:
    template <typename T> T* addControl(int id, T* widget);

    VersionNotice m_notice;
    QRadioButton* m_yes = nullptr;
    QComboBox* m_remindAfter = nullptr;
    bool m_downloadChosen = false;
};
