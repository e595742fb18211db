#pragma once

// Thunar's custom action that runs shellverb, entered in the user's uca.xml (Thunar has no folder of
// installed actions, so the entry is written only when the user asks for it). Any thread; the file
// is replaced atomically. A file that cannot be read as Thunar's action list is left untouched and
// the failure is reported with its reason.
#include <QString>

class ThunarAction {
public:
    // `programPath`: the shellverb the action runs; `file`: the uca.xml to change.
    ThunarAction(const QString& programPath, const QString& file);

    // Adds the action, or replaces the one added before (found by its unique id); every other
    // action of the file stays as it was.
    bool install();
    QString errorString() const { return m_error; }

    static QString defaultFile();
    static inline const QString uniqueId = QStringLiteral("vistrel-shellverb-upload");

private:
    bool fail(const QString& reason);
    // The program path quoted for the shell that Thunar runs the command with.
    QString command() const;

    QString m_programPath;
    QString m_file;
    QString m_error;
};
