#pragma once

// The Word question of an upload (dialog 111 "Convert Word to HTML Settings"): upload Word documents
// as HTML or as they are, and "Don't show next time". GUI thread only; modal, owned by the active
// window. The choice is stored in the user's settings only when the user presses OK.
#include <QDialog>

#include <functional>

class QCheckBox;
class QRadioButton;

class WordSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `current` 1 checks "as HTML", anything else "without converting".
    explicit WordSettingsDialog(int current, QWidget* parent = nullptr);

    // Runs the dialog. On OK stores the choice (1 convert, 0 keep) in `current` and as
    // "ConvertDocument", and "ShowConvertSettings" from the check box. True when the choice changed.
    static bool askWordSettings(int& current, QWidget* parent = nullptr);
    // The same without a loop of its own: the dialog opens modal to `parent`'s window only, and
    // `answered` gets whether the choice changed and the choice (`current` unless confirmed) once it
    // closes; not at all when `parent` goes first.
    static void openWordSettings(
        int current, QWidget* parent, const std::function<void(bool changed, int choice)>& answered);

    int choice() const;
    bool dontShowAgain() const;

private:
    // Stores the confirmed choice; whether it differs from `current`, which takes it.
    bool storeChoice(int& current) const;

    QRadioButton* m_convert;
    QRadioButton* m_keep;
    QCheckBox* m_dontShow;
};
