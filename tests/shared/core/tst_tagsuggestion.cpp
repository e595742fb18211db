#include "tagsuggestion.h"

#include <QTest>

class TagSuggestionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suggestsWordsOfTheName_data();
    void suggestsWordsOfTheName();
};

void TagSuggestionTest::suggestsWordsOfTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short and numeric words") << "My Summer Vacation Photos 2006"
                                             << "summer, vacation, photos, ";
    QTest::newRow("stop words") << "Their birthday party with friends"
                                << "birthday, party, friends, ";
    QTest::newRow("punctuation rejects the word") << "Photos, photos"
                                                  << "photos, ";
    QTest::newRow("nothing usable") << "a b c"
                                    << "";
    QTest::newRow("hyphen is allowed") << "x-ray vision"
                                       << "x-ray, vision, ";
    QTest::newRow("repeats kept, outer blanks trimmed") << "  Sunset sunset  "
                                                        << "sunset, sunset, ";
    QTest::newRow("only spaces split words") << "beach\ttrip  ocean"
                                             << "beach\ttrip, ocean, ";
    QTest::newRow("stop words in any case") << "SHOULD Could Would"
                                            << "";
}

void TagSuggestionTest::suggestsWordsOfTheName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(TagSuggestion::suggestTags(name), expected);
}

QTEST_GUILESS_MAIN(TagSuggestionTest)
#include "tst_tagsuggestion.moc"
