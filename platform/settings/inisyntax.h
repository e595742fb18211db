#pragma once

#include "vistrel_platform_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The spelling of keys, section names and text values in the INI files QSettings reads and writes,
// so that files we write read back the same through QSettings and files it wrote read the same here.
// Pure functions; thread-safe.
class VISTREL_PLATFORM_EXPORT IniSyntax {
public:
    // A key path ("a/b/c") as a key of the file ("a\b\c"), characters outside [A-Za-z0-9_.-] as %XX or %UXXXX.
    static QByteArray escapedKey(QStringView key);
    // The reverse: UTF-8 text, "\" as "/", %XX and %UXXXX undone.
    static QString unescapedKey(QByteArrayView key);

    // "[name]" for a section holding the keys below `name` (one part of a key path).
    static QByteArray sectionHeader(QStringView name);
    // The key path prefix a section header line gives its keys: "" for [General], else "name/".
    static QString sectionPrefix(QByteArrayView headerLine);

    // The text after "=" that reads back as exactly `text`: C-style escapes, quotes where the text holds
    // ",", ";", "=" or starts or ends with a space, "@@" before a leading "@", "@String(...)" around a NUL.
    static QByteArray escapedText(const QString& text);
    // The text QSettings reads from what follows "="; nothing when it reads something else (a list,
    // bytes, a number pair, an invalid value).
    static std::optional<QString> unescapedText(QByteArrayView value);

private:
    static std::optional<QString> textOfVariant(const QString& raw);
};
