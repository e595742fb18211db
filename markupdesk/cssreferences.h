#pragma once

// The addresses a style sheet refers to: every url(...) (pictures, fonts of @font-face, @import url())
// and every @import "...". rewrite puts new addresses in their place; a reference the callback
// answers nothing for stays as it was. data: addresses are not listed. Pure functions.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CssReferences {
public:
    struct Reference {
        qsizetype start = 0;
        qsizetype length = 0;
        QString address; // as written, unescaped of its quotes
        bool import = false; // an @import: the address is another style sheet
    };

    static QList<Reference> find(const QString& css);
    static QString rewrite(
        const QString& css, const std::function<std::optional<QString>(const Reference&)>& replacement);
};
