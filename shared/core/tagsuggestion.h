#pragma once

// Tags proposed from the words of a name the user typed. Stateless; any thread. Nothing fails: a
// name without usable words gives an empty suggestion.
#include "vistrel_core_export.h"

#include <QString>
#include <QStringList>

class VISTREL_CORE_EXPORT TagSuggestion {
public:
    // The words of the name, lower-cased and split at single spaces, that pass isTagWord, in their
    // order (repeats kept), each followed by ", ". Empty when no word passes.
    static QString suggestTags(const QString& name);
    // At least 4 characters once trimmed, none of the rejected punctuation or digits, and no stop word.
    static bool isTagWord(const QString& word);
    // `current` (the tags the user typed, kept as typed) followed by each tag of `added` that is new:
    // not in `current` and not before in `added`, compared without regard to case. Tags are separated
    // by commas or white space; the new ones are joined with ", " after a ", ", and the result ends
    // in ", " when `added` does (so the user can type on). `current` unchanged when nothing is new.
    static QString mergeTags(const QString& current, const QString& added);
    // The tags of a popular tags text: split at commas (nothing between two commas is skipped),
    // each trimmed, in ascending order ignoring case.
    static QStringList tagsOf(const QString& popularTags);
};
