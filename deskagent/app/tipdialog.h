#pragma once

#include "agentids.h"

#include <QDialog>

class QCheckBox;

// A one-off hint with a "Don't show next time" box. Once the box was ticked and confirmed, the tip
// of that key is never shown again for this user.
class TipDialog : public QDialog {
    Q_OBJECT

public:
    using enum AgentIds::Button;
    using enum AgentIds::Tip::Control;

    TipDialog(const QString& title, const QString& text, const QString& tipKey, QWidget* parent = nullptr);

    // Shows the tip modally, owned by `parent` or else by the active window, unless the user
    // turned it off.
    static void showTip(const QString& title, const QString& text, const QString& tipKey, QWidget* parent = nullptr);
    static bool isTurnedOff(const QString& tipKey);

    void accept() override;

private:
    QString m_tipKey;
    QCheckBox* m_dontShowAgain = nullptr;
};
