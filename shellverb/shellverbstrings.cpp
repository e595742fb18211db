/*
 * Returns shellverb's fixed user-visible texts.
 */
#include "shellverbstrings.h"

QString ShellverbStrings::text(int id)
{
    switch (id) {
    case MenuText:
        return QStringLiteral("Upload to my Vistrel account");
    default:
        // Any id other than MenuText, say 102, yields an empty string.
        return {};
    }
}

QString ShellverbStrings::helpText() { return QStringLiteral("Upload the file to your Vistrel account."); }

QString ShellverbStrings::caption() { return QStringLiteral("Vistrel"); }
