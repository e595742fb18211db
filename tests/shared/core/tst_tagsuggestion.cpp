/*
 * Checks the tag helpers: suggestTags turns a name into lower-case suggestions, each followed by a
 * comma and a space, and mergeTags appends new tags to what the user typed, skipping any already
 * present in any case.
 */
#include "core/tagsuggestion.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TagSuggestionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suggestsWordsOfTheName_data();
    void suggestsWordsOfTheName();
    void mergeKeepsWhatWasTyped_data();
    void mergeKeepsWhatWasTyped();
};

void TagSuggestionTest::suggestsWordsOfTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // My is too short and 2006 is rejected as numeric.
    QTest::newRow("short and numeric words") << "My Summer Vacation Photos 2006"
                                             << "summer, vacation, photos, ";
    QTest::newRow("stop words") << "Their birthday party with friends"
                                << "birthday, party, friends, ";
    // The trailing comma makes the first word unusable, so only the second photos remains.
    QTest::newRow("punctuation rejects the word") << "Photos, photos"
                                                  << "photos, ";
    QTest::newRow("nothing usable") << "a b c"
                                    << "";
    QTest::newRow("hyphen is allowed") << "x-ray vision"
                                       << "x-ray, vision, ";
    QTest::newRow("repeats kept, outer blanks trimmed") << "  Sunset sunset  "
                                                        << "sunset, sunset, ";
    // Only spaces separate words: the tab stays inside beach\ttrip.
    QTest::newRow("only spaces split words") << "beach\ttrip  ocean"
                                             << "beach\ttrip, ocean, ";
    // Stop words are matched without regard to case.
    QTest::newRow("stop words in any case") << "SHOULD Could Would"
                                            << "";
}

void TagSuggestionTest::suggestsWordsOfTheName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(TagSuggestion::suggestTags(name), expected);
}

void TagSuggestionTest::mergeKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("merged");
    QTest::newRow("nothing typed") << QString() << u"summer, vacation, "_s << u"summer, vacation, "_s;
    QTest::newRow("typed tags stay first")
        << u"trip Rome"_s << u"summer, vacation, "_s << u"trip Rome, summer, vacation, "_s;
    // Tags compare without regard to case, both against the typed text and within the added text,
    // so rome appears once and the typed spelling of Summer and trip is kept.
    QTest::newRow("each tag once, any case")
        << u"Summer, trip,"_s << u"summer, TRIP, rome, Rome"_s << u"Summer, trip, rome"_s;
    // With nothing new the typed text comes back unchanged, trailing separator included.
    QTest::newRow("nothing new: unchanged") << u"photos, "_s << u"PHOTOS, "_s << u"photos, "_s;
    // Trailing blanks of the typed text are dropped before the separator.
    QTest::newRow("trailing blanks") << u"sea  "_s << u"sun"_s << u"sea, sun"_s;
}

void TagSuggestionTest::mergeKeepsWhatWasTyped()
{
    QFETCH(QString, current);
    QFETCH(QString, added);
    QFETCH(QString, merged);
    QCOMPARE(TagSuggestion::mergeTags(current, added), merged);
}

QTEST_GUILESS_MAIN(TagSuggestionTest)
#include "tst_tagsuggestion.moc"
