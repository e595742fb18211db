#pragma once

// What the desktop knows of a file type, by extension: its description and its icon from the icon
// theme (shared-mime-info through QMimeDatabase). GUI thread only (icons, and the answers are kept per
// extension for the process's life: a later change of the MIME database or icon theme is not seen).
// A type the desktop does not know has no description and a null icon, never an error.
#include "vistrel_ui_export.h"

#include <QIcon>
#include <QString>

class VISTREL_UI_EXPORT FileTypeInfo {
public:
    // `extension` starts with "." (".jpg"); anything before its first "." is dropped.
    static FileTypeInfo of(const QString& extension);

    bool isKnown() const { return !m_description.isEmpty(); }
    QString description() const { return m_description; }
    QIcon icon() const { return m_icon; }

    // The extension of a file name or address: from the last "." of its last component, "" without one.
    static QString extensionOf(const QString& path);
    // ".gif", ".jpg", ".png", ".bmp" and ".jpeg", in any letter case: the pictures an upload treats as images.
    static bool isImageExtension(const QString& extension);

private:
    static FileTypeInfo lookUp(const QString& extension);

    QString m_description;
    QIcon m_icon;
};
