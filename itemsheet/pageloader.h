#pragma once

// The item control's hidden page loader: an "Edit HTML" dialog that never shows on the screen, made
// on first need as a window of its own (no child of the item's window) and kept while its owner lives. A load opens a
// page in its editor (quick load, as a new morsel), saves it with its resources to the save path, then renders the page
// as saved into the card, thumbnail and icon next to the base name. A render alone does the same for a page already
// saved. Each ends in exactly one finished signal: after the card, or with the reason when the page
// could not be loaded or saved, or when it did not get there within the time limit (the editor is
// then destroyed, so nothing of that page arrives later). GUI thread only; never waits in a loop.
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class EditHtmlDialog;
class QImage;
class QTimer;

class PageLoader : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString url;
        QString sourceUrl; // the address the page came from, when it came from one
        QString savePath; // empty: nothing is saved, only the card is made
        bool isUrl = false;
        QString base; // the side files' base name; empty: no card
    };

    static constexpr std::chrono::seconds defaultTimeLimit { 60 };

    explicit PageLoader(QWidget* owner);
    ~PageLoader() override;

    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

    // Starts loading and saving; one at a time (a running one is stopped without a signal).
    void load(const Request& request);
    // Stops what runs without a signal.
    void stop();
    bool isRunning() const { return m_running; }

    // The hidden dialog, once made (for tests and the page editor's size).
    EditHtmlDialog* dialog() const { return m_dialog; }

Q_SIGNALS:
    void started();
    void loadProgress(int percent);
    void saveProgress(int percent, const QString& status);
    // ok: the page was saved (when asked to); cardWritten: the three side files were written.
    void finished(bool ok, bool cardWritten, const QString& error);

private Q_SLOTS:
    void onStartLoad();
    void onEndLoad(int scriptCount);
    void onLoadProgress(int progress);
    void onSaveProgress(int progress, const QString& status);
    void onSaveFinished(bool ok, const QString& reason);
    void onLoadFailed(const QString& reason);
    void onSnapshot(const QImage& page);

private:
    bool makeDialog(QString* error);
    void render();
    void end(bool ok, bool cardWritten, const QString& error);
    void timedOut();

    QPointer<EditHtmlDialog> m_dialog;
    QTimer* m_timer;
    std::chrono::milliseconds m_timeLimit = defaultTimeLimit;
    Request m_request;
    bool m_running = false;
    bool m_saving = false;
    bool m_rendering = false;
};
