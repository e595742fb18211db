#pragma once

#include "agentids.h"

#include <QDialog>

#include <functional>

class QCheckBox;

// A one-off hint with a "Don't show next time" box. Once the box was ticked and confirmed, the tip
// of that key is never shown again for this user.
class TipDialog : public QDialog {
    Q_OBJECT

public:
    using enum AgentIds::Button;
    using enum AgentIds::Tip::Control;

    TipDialog(const QString& title, const QString& text, const QString& tipKey, QWidget* parent = nullptr);

    // Opens the tip modally without waiting for it, then runs `next` once it closed; runs `next` at
    // once when the user turned the tip off.
    static void openTip(
        const QString& title, const QString& text, const QString& tipKey, QWidget* parent, std::function<void()> next);
    static bool isTurnedOff(const QString& tipKey);

    void accept() override;

private:
    QString m_tipKey;
    QCheckBox* m_dontShowAgain = nullptr;
};
