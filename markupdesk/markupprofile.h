#pragma once

// The suite's browser profile for the editor (one per process, persistent cache and cookies in the
// user's data and cache folders) and what every editor page gets: the page settings (pictures load;
// the page's own scripts, plug-ins, pop-ups and dialogs do not run; editing commands may use the
// clipboard) and the editor's own script, which runs in a world of its own beside the page.
// GUI thread only.
#include <QWebEngineScript>

class QWebEngineProfile;
class QWebEnginePage;

class MarkupProfile {
public:
    static constexpr quint32 editorWorld = QWebEngineScript::ApplicationWorld;

    static QWebEngineProfile* shared();
    static void prepare(QWebEnginePage* page);

private:
    static QWebEngineScript editorScript();
};
