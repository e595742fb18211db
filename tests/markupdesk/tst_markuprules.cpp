// The editor's decisions that need no page: colours, progress, names of copied resources, references
// inside style sheets, the text-only body and the size box.
#include "cssreferences.h"
#include "htmlcolor.h"
#include "loadprogress.h"
#include "markupstrings.h"
#include "resourcenamer.h"
#include "textonlyhtml.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each slot checks one helper with plain values, so the test needs no page, no widgets and no
// event loop beyond what QTEST_GUILESS_MAIN gives.
class MarkupRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colourForms();
    void documentColours_data();
    void documentColours();
    void progress_data();
    void progress();
    void textOnly_data();
    void textOnly();
    void safeNames_data();
    void safeNames();
    void clashesAndReuse();
    void cssReferences();
    void cssRewrite();
    void fontSizeItems();
};

void MarkupRulesTest::colourForms()
{
    // Gold traced both ways: htmlForm writes #RRGGBB in upper case, and toBgr puts red in the low
    // byte and blue in the high one, so 255, 215, 0 packs as 0x00D7FF; fromBgr must reverse that
    // exactly.
    const QColor gold(255, 215, 0);
    QCOMPARE(HtmlColor::htmlForm(gold), u"#FFD700"_s);
    QCOMPARE(HtmlColor::toBgr(gold), 0x00D7FFu);
    QCOMPARE(HtmlColor::fromBgr(0x00D7FF), gold);
}

void MarkupRulesTest::documentColours_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QColor>("expected"); // invalid: none

    QTest::newRow("rgb text") << QVariant(u"rgb(255, 0, 16)"_s) << QColor(255, 0, 16);
    // The alpha part is dropped: the expected colour is opaque.
    QTest::newRow("rgba text") << QVariant(u"rgba(1, 2, 3, 0.5)"_s) << QColor(1, 2, 3);
    QTest::newRow("hex text") << QVariant(u"#00ff80"_s) << QColor(0, 255, 128);
    // A number is read as BGR, so 0x0000FF has 0xFF in its low byte and means pure red, not blue.
    QTest::newRow("bgr number") << QVariant(0x0000FF) << QColor(255, 0, 0);
    // Only rgb(), rgba(), #hex text and BGR numbers count; colour names give no value.
    QTest::newRow("a name") << QVariant(u"red"_s) << QColor();
    QTest::newRow("empty") << QVariant(u""_s) << QColor();
    // A component above 255 makes the whole value rejected rather than clamped.
    QTest::newRow("out of range") << QVariant(u"rgb(300, 0, 0)"_s) << QColor();
    QTest::newRow("no value") << QVariant() << QColor();
}

void MarkupRulesTest::documentColours()
{
    QFETCH(QVariant, value);
    QFETCH(QColor, expected);
    const auto colour = HtmlColor::fromDocumentValue(value);
    // An invalid expected colour means fromDocumentValue must return no value at all.
    QCOMPARE(colour.has_value(), expected.isValid());
    if (colour)
        QCOMPARE(*colour, expected);
}

void MarkupRulesTest::progress_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<int>("expected"); // -1: not reported

    // 50 of 200 is 25 percent.
    QTest::newRow("a quarter") << 50LL << 200LL << 25;
    // Zero is not reported, so a report always lies between 1 and 100.
    QTest::newRow("nothing yet") << 0LL << 200LL << -1;
    // A value past the maximum is clamped to 100.
    QTest::newRow("above the maximum") << 300LL << 200LL << 100;
    // 199 of 200 is 99.5, cut down to 99 rather than rounded up to 100.
    QTest::newRow("truncated") << 199LL << 200LL << 99;
    // 1 of 200 is 0.5, which truncates to 0 and so is not reported.
    QTest::newRow("below one percent") << 1LL << 200LL << -1;
    // A zero maximum gives no report instead of a division by zero.
    QTest::newRow("no maximum") << 5LL << 0LL << -1;
    QTest::newRow("negative") << -5LL << 200LL << -1;
}

void MarkupRulesTest::progress()
{
    QFETCH(qint64, value);
    QFETCH(qint64, maximum);
    QFETCH(int, expected);
    // value_or(-1) turns "not reported" into the -1 the table uses.
    QCOMPARE(LoadProgress::percent(value, maximum).value_or(-1), expected);
}

void MarkupRulesTest::textOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");

    QTest::newRow("two paragraphs") << u"one\ntwo"_s << u"one<BR>two"_s;
    // A CR LF pair makes one break, not two.
    QTest::newRow("windows line ends") << u"one\r\ntwo"_s << u"one<BR>two"_s;
    // Every markup character is escaped, so the text can never become elements or entities.
    QTest::newRow("text that looks like markup")
        << u"<script>alert(1)</script> & <b>"_s << u"&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;"_s;
}

void MarkupRulesTest::textOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(TextOnlyHtml::fromText(text), html);
}

void MarkupRulesTest::safeNames_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"photo.jpg"_s << u"photo.jpg"_s;
    // Percent escapes are decoded first, and the decoded characters are then judged like any
    // other.
    QTest::newRow("percent-encoded") << u"my%20photo.jpg"_s << u"my photo.jpg"_s;
    // Each listed character becomes one hyphen, and the extension's dot stays.
    QTest::newRow("unsafe characters") << u"a&b:c|d*e?f!g<h>i%j@k^l#m$n~o\"p.png"_s
                                       << u"a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p.png"_s;
    // The decoded slashes and the leading dots become hyphens, so no path separator is left to
    // climb out with.
    QTest::newRow("climbs out") << u"..%2F..%2Fevil.png"_s << u"---..-evil.png"_s;
    QTest::newRow("backslashes") << u"..\\..\\evil.png"_s << u"---..-evil.png"_s;
    QTest::newRow("dot dot") << u".."_s << u"--"_s;
    QTest::newRow("hidden") << u".htaccess"_s << u"-htaccess"_s;
    // A decoded NUL is replaced like any unsafe character.
    QTest::newRow("NUL inside") << u"a%00b.png"_s << u"a-b.png"_s;
    // Device names get a leading hyphen in any case and with or without an extension.
    QTest::newRow("device") << u"con.png"_s << u"-con.png"_s;
    QTest::newRow("device upper case") << u"LPT1"_s << u"-LPT1"_s;
    // An empty proposal falls back to "file".
    QTest::newRow("empty") << u""_s << u"file"_s;
    // 296 x's plus ".png" is 300 characters; the stem is cut to 116 and the extension kept, giving
    // 120.
    QTest::newRow("300 characters") << QString(296, u'x') + u".png"_s << QString(116, u'x') + u".png"_s;
}

void MarkupRulesTest::safeNames()
{
    QFETCH(QString, proposed);
    QFETCH(QString, expected);
    QCOMPARE(ResourceNamer::safeName(proposed), expected);
}

void MarkupRulesTest::clashesAndReuse()
{
    QTemporaryDir folder;
    const QUrl first(u"http://a.example/one/photo.jpg"_s);
    const QUrl second(u"http://a.example/two/photo.jpg"_s);
    {
        // A new morsel: one name per address, never another address's file.
        QFile old(folder.filePath(u"photo.jpg"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        ResourceNamer namer(folder.path(), true);
        const auto a = namer.claim(first, ResourceNamer::proposedName(first));
        // Two addresses with the same file name get numbered names, 1- and 2-, in claim order.
        const auto b = namer.claim(second, ResourceNamer::proposedName(second));
        // A second claim for a known address returns its first name even with another proposal,
        // and copy is false since the file is already claimed.
        const auto again = namer.claim(first, u"other.jpg"_s);
        QVERIFY(a && b && again);
        QCOMPARE(a->name, u"1-photo.jpg"_s);
        QVERIFY(a->copy);
        QCOMPARE(b->name, u"2-photo.jpg"_s);
        QCOMPARE(again->name, a->name);
        QVERIFY(!again->copy);
    }
    {
        // A morsel saved before reuses its copies; a second address of the same name still gets its own.
        ResourceNamer namer(folder.path(), false);
        const auto a = namer.claim(first, u"photo.jpg"_s);
        const auto b = namer.claim(second, u"photo.jpg"_s);
        QCOMPARE(a->name, u"photo.jpg"_s);
        QVERIFY(!a->copy);
        QCOMPARE(b->name, u"1-photo.jpg"_s);
    }
    {
        ResourceNamer namer(folder.path(), true);
        // The extension argument is appended only when the name lacks it, compared without case:
        // "site" becomes "site.css", "s.CSS" stays.
        QCOMPARE(namer.claim(QUrl(u"http://a.example/site"_s), u"site"_s, u".css"_s)->name, u"site.css"_s);
        QCOMPARE(namer.claim(QUrl(u"http://a.example/s.CSS"_s), u"s.CSS"_s, u".css"_s)->name, u"s.CSS"_s);
    }
}

void MarkupRulesTest::cssReferences()
{
    // The forms covered: a bare @import string, @import url() with a media list, upper-case URL
    // with padded quotes, a data: URL and a quoted name with a space.
    const QString css = uR"(@import "more.css"; @import url('print.css') print;
body { background: URL( "../img/bg.png" ) }
@font-face { src: url(fonts/f.woff2) format("woff2"), url(data:font/woff;base64,AAAA); }
.a { background-image: url(  'a b.png'  ) })"_s;
    const auto found = CssReferences::find(css);
    QStringList addresses;
    QList<bool> imports;
    for (const auto& reference : found) {
        addresses.append(reference.address);
        imports.append(reference.import);
    }
    // References come in document order, data: URLs are skipped, and the padding around a quoted
    // address is trimmed while the space inside it stays.
    QCOMPARE(addresses,
        QStringList({ u"more.css"_s, u"print.css"_s, u"../img/bg.png"_s, u"fonts/f.woff2"_s, u"a b.png"_s }));
    // Only the two @import references carry the import flag.
    QCOMPARE(imports, QList<bool>({ true, true, false, false, false }));
}

void MarkupRulesTest::cssRewrite()
{
    const QString css = uR"(@import "more.css"; b { background: url(x.png) } i { background: url(keep.png) })"_s;
    // A callback that returns nullopt leaves a reference exactly as written; any other answer
    // replaces the address.
    const QString rewritten
        = CssReferences::rewrite(css, [](const CssReferences::Reference& r) -> std::optional<QString> {
              if (r.address == u"keep.png"_s)
                  return std::nullopt;
              return u"saved-"_s + r.address;
          });
    // A rewritten url() is written with double quotes, while @import keeps its string form.
    QCOMPARE(rewritten,
        uR"(@import "saved-more.css"; b { background: url("saved-x.png") } i { background: url(keep.png) })"_s);
}

void MarkupRulesTest::fontSizeItems()
{
    // "Normal" plus the sizes 1 to 7, each shown with its point size: 1 is 8 pt, 3 is 12 pt and 7
    // is 36 pt.
    const QStringList items = MarkupStrings::fontSizeItems();
    QCOMPARE(items.size(), 8);
    QCOMPARE(items.first(), u"Normal"_s);
    QCOMPARE(items.at(1), u"1 (8 pt)"_s);
    QCOMPARE(items.at(3), u"3 (12 pt)"_s);
    QCOMPARE(items.last(), u"7 (36 pt)"_s);
}

QTEST_GUILESS_MAIN(MarkupRulesTest)
#include "tst_markuprules.moc"
