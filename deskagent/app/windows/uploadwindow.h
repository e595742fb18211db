#pragma once

// The window of one grab job ("Upload to Web"): it hosts the upload list control, hands it the
// job's items, and lets the user upload them ("Upload Now") or drop them ("Cancel"). It is made
// before its job (see UploadWindowReserve) and keeps its own copy of the job once started. GUI
// thread. A control that cannot be made leaves the window without one: error() says why, and such a
// window is neither started nor shown. Items the control cannot take are named in a message; with
// none taken there is nothing to upload. The window is modal to its owner only.
#include "agentids.h"
#include "service/grabjob.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

class IShareUI;
class QLabel;
class QProgressBar;
class QPushButton;

class UploadWindow : public QDialog {
    Q_OBJECT

public:
    using enum AgentIds::Button;
    using enum AgentIds::Upload::Control;

    // The window with its control and buttons, laid out, without a job.
    explicit UploadWindow(QWidget* parent = nullptr);
    ~UploadWindow() override;

    // Hands the job to the control: title, icon, items, the last folder, then the items' preparation.
    // Once per window, before it is shown.
    void start(const GrabJob& job);

    QString error() const { return m_error; }
    // The hosted control; null when it could not be made.
    IShareUI* control() const { return m_control; }
    QWidget* controlWidget() const { return m_controlWidget; }
    const GrabJob& job() const { return m_job; }
    // Whether the control has finished preparing the items (until it starts again).
    bool isPrepared() const { return m_prepared; }

    // The title and small icon the window takes for `job`.
    static QString titleFor(const GrabJob& job);
    static QIcon iconFor(const GrabJob& job);

    // "Cancel" and the close box: the control stops preparing, nothing is uploaded.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    // The control's events (IQZHTMLEditorEvents), connected by signature.
    void controlStartedLoad();
    void controlSaveProgress(int progress, const QString& status);

private:
    void createChildren();
    void startControl();
    void applyWindowLayout();
    void uploadNow();
    void showItemsNotAdded(const QStringList& names);

    GrabJob m_job;
    QString m_error;
    QPointer<QWidget> m_controlWidget;
    IShareUI* m_control = nullptr;
    bool m_prepared = false;
    // How many of the job's items the control took.
    qsizetype m_addedItems = 0;
    QPushButton* m_uploadButton = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_tagAll = nullptr;
    QPushButton* m_imageSettings = nullptr;
};
