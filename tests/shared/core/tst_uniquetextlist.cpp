// The ordered, case-insensitively unique list of texts (popular tags, e-mail addresses).
#include "core/uniquetextlist.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks that UniqueTextList trims each text, drops empty ones and keeps one entry per text
// regardless of case, sorted or in adding order.
class UniqueTextListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addsInOrder_data();
    void addsInOrder();
};

void UniqueTextListTest::addsInOrder_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("joined");
    // Sorting ignores case, so Music lands between apple and video.
    QTest::newRow("sorted, ignoring case")
        << true << QStringList { u"video"_s, u"Music"_s, u"apple"_s } << "apple, Music, video";
    // The first spelling added is kept; later ones, even padded with blanks, are dropped.
    QTest::newRow("duplicates in other case are ignored")
        << true << QStringList { u"Music"_s, u"music"_s, u" MUSIC "_s } << "Music";
    QTest::newRow("trimmed, empty ignored") << true << QStringList { u"  b "_s, u""_s, u"   "_s, u"a"_s } << "a, b";
    // Unsorted, entries keep the order in which they were first added.
    QTest::newRow("unsorted keeps the adding order")
        << false << QStringList { u"video"_s, u"Music"_s, u"video"_s } << "video, Music";
}

void UniqueTextListTest::addsInOrder()
{
    QFETCH(bool, sorted);
    QFETCH(QStringList, added);
    QFETCH(QString, joined);
    UniqueTextList list(sorted);
    for (const QString& text : added)
        list.add(text);
    QCOMPARE(list.joined(QStringLiteral(", ")), joined);
}

QTEST_GUILESS_MAIN(UniqueTextListTest)
#include "tst_uniquetextlist.moc"
