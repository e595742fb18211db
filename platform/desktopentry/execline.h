#pragma once

#include "vistrel_platform_export.h"

#include <QString>
#include <QStringList>

#include <optional>

// The words of a desktop entry's Exec value: blanks separate words, double quotes keep blanks and
// take a backslash before '"', '`', '$' and '\'. Single quotes and backslashes outside quotes are
// read as a shell would, since entries in the wild use them. Field codes stay in the words.
class VISTREL_PLATFORM_EXPORT ExecLine {
public:
    // Nothing when the line is empty or a quote or escape is left open.
    static std::optional<QStringList> split(const QString& exec);
};
