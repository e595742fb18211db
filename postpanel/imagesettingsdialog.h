#pragma once

// The picture question of an upload (dialog 109 "Vistrel Image Settings"): keep, optimise for the
// web or postcard size, and "Don't show next time". GUI thread only; modal, owned by the active
// window. The choice is stored in the user's settings only when the user presses OK.
#include <QDialog>

#include <functional>

class QCheckBox;
class QRadioButton;

class ImageSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // The stored choices: 0 keep pictures as they are, 1 optimise for the web, 2 postcard size.
    enum Choice : int { Keep = 0, Optimize = 1, Postcard = 2 };

    // `current` picks the radio checked at the start; any value but 0 and 2 checks "Optimize".
    ImageSettingsDialog(int current, bool fromMenu, QWidget* parent = nullptr);

    // Runs the dialog. On OK stores the choice in `current` and as "ResizeImages", and (unless
    // fromMenu) "ShowResizeImages" from the check box. True when the choice changed.
    static bool askImageSettings(int& current, bool fromMenu, QWidget* parent = nullptr);
    // The same without a loop of its own: the dialog opens modal to `parent`'s window only, and
    // `answered` gets whether the choice changed and the choice (`current` unless confirmed) once it
    // closes; not at all when `parent` goes first.
    static void openImageSettings(
        int current, bool fromMenu, QWidget* parent, const std::function<void(bool changed, int choice)>& answered);

    int choice() const;
    bool dontShowAgain() const;

private:
    // Stores the confirmed choice; whether it differs from `current`, which takes it.
    bool storeChoice(int& current, bool fromMenu) const;

    QRadioButton* m_optimize;
    QRadioButton* m_keep;
    QRadioButton* m_postcard;
    QCheckBox* m_dontShow;
};
