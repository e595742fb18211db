/*
 * Checks SettingsIniFile, which reads and edits settings text held in memory, against QSettings in
 * INI format. Each text is written to a new file in a temporary folder so that QSettings can read
 * it. differenceFromQSettings then compares the keys and text values of both readers, using
 * allKeys to walk SettingsIniFile's groups into a list shaped like QSettings::allKeys. The edit
 * tests call setText or remove, compare the exact bytes of content(), and check that QSettings
 * reads the result the same way. A refused edit must return false and leave the bytes as they
 * were.
 */
#include "settings/settingsinifile.h"
#include "testfiles.h"

#include <QDataStream>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Slash-separated, as both readers take keys; in the expected texts it is split into a [Software]
// header and a backslash-joined rest, or written whole on a line before any header.
const QString portKey = QStringLiteral("Software/Norvane/Port");

// Every key of the file, found the way SettingsHive walks it.
QStringList allKeys(const SettingsIniFile& file, const QString& group = {})
{
    // Top-level keys get no prefix, so they read "a" and not "/a"; under group "S" the prefix is
    // "S/", so key "a" becomes "S/a".
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    QStringList keys;
    for (const QString& key : file.childKeys(group))
        keys << prefix + key;
    for (const QString& child : file.childGroups(group))
        keys << allKeys(file, prefix + child);
    // Sorting makes the comparison independent of the order in which SettingsIniFile lists keys
    // and groups; the sort in the outermost call orders the merged list to match the sorted
    // QSettings list.
    keys.sort();
    return keys;
}

} // namespace

class TestSettingsIniFile : public QObject {
    Q_OBJECT

private:
    // Holds every file the test writes; QTemporaryDir removes the folder and its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Pre-incremented before use, so the first file is "1.conf", the second "2.conf", and no name
    // repeats within a run.
    int m_files = 0;

    // A file of its own for each reading, as QSettings keeps what it read of a file for the process.
    QString freshFile(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QString::number(++m_files) + QStringLiteral(".conf"));
        // On a failed write the path comes back empty.
        return writeFile(path, content) ? path : QString();
    }

    // The first difference between what QSettings and SettingsIniFile read from the text, or nothing.
    QString differenceFromQSettings(const QByteArray& content)
    {
        // QSettings reads the bytes from disk, while SettingsIniFile below gets the same bytes
        // directly in memory.
        const QSettings settings(freshFile(content), QSettings::IniFormat);
        QStringList expectedKeys = settings.allKeys();
        expectedKeys.sort();
        const SettingsIniFile file(content);
        // The key lists are compared first; a mismatch is reported with both space-joined lists,
        // e.g. "keys S/a S/b, QSettings has S/a".
        if (allKeys(file) != expectedKeys)
            return QStringLiteral("keys %1, QSettings has %2")
                .arg(allKeys(file).join(QLatin1Char(' ')), expectedKeys.join(QLatin1Char(' ')));
        for (const QString& key : expectedKeys) {
            const QVariant value = settings.value(key);
            // Only values that QSettings reads as a QString are expected as text; a list, byte
            // array, rect or invalid value becomes nullopt, and text() must then return nothing.
            // For example, "c=text:x, y" is read by QSettings as a list, so text("S/c") must be
            // empty.
            const auto expected = value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
            // Two optionals are equal only if both are empty or both hold the same string, so a
            // text where QSettings has none also counts as a difference.
            if (file.text(key) != expected)
                return QStringLiteral("value of %1: \"%2\", QSettings reads \"%3\"")
                    .arg(key, file.text(key).value_or(QStringLiteral("(none)")),
                        expected.value_or(QStringLiteral("(none)")));
        }
        // Empty means both readers agree on every key and value; callers compare against
        // QString(), so a failure prints the message.
        return {};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readsWhatQSettingsReads_data()
    {
        QTest::addColumn<QByteArray>("content");

        // Each row is the bytes of one file. Here, quoted values, escapes, a comma list, padding,
        // a continued line, text after closing quotes and semicolons must all come out the same
        // from both readers.
        QTest::newRow("quotes, escapes and lists") << QByteArray("[S]\n"
                                                                 "a=\"text:a, b\"\n"
                                                                 "b=text:a\\, b\n"
                                                                 "c=text:x, y\n"
                                                                 "d=  text:padded   \n"
                                                                 "e=text:tab\\there\\x41\\101\\0\n"
                                                                 "f=\"  quoted  \"  trailing \n"
                                                                 "h=text:cont\\\n"
                                                                 "  inued\n"
                                                                 "i=text:\xc3\xbc\\x20\n"
                                                                 "j=text:semi;colon comment\n"
                                                                 "k=\"text:semi;colon\"\n");
        // The text ends in a blank and a backslash with no line break, so the continuation has no
        // next line to join.
        QTest::newRow("blank before a final backslash") << QByteArray("[S]\na=text:x \\");
        // Values led by @ name typed forms in QSettings; each must be a text in both readers or in
        // neither, including a rect with too few numbers and an unknown form.
        QTest::newRow("forms led by @") << QByteArray("[S]\n"
                                                      "a=@@text\n"
                                                      "b=@String(text:a\\0b)\n"
                                                      "c=@ByteArray(abc)\n"
                                                      "d=@Rect(1 2 3 4)\n"
                                                      "e=@Rect(1 2)\n"
                                                      "f=@Invalid()\n"
                                                      "g=@other\n");
        // Builds the bytes QDataStream writes for a QVariant holding a text, to be placed inside
        // @Variant(...).
        QByteArray variant;
        QDataStream stream(&variant, QIODevice::WriteOnly);
        // Pinning the stream version keeps the bytes independent of the Qt release that runs the
        // test.
        stream.setVersion(QDataStream::Qt_4_0);
        stream << QVariant(QStringLiteral("text:v"));
        QByteArray escaped;
        // Each byte becomes an escape with two lowercase hex digits; rightJustified pads single
        // digits, so byte 0x0a is written "\x0a" and not "\xa".
        for (const char byte : variant)
            escaped += "\\x" + QByteArray::number(uchar(byte), 16).rightJustified(2, '0');
        QTest::newRow("a text in a @Variant") << "[S]\nv=@Variant(" + escaped + ")\n";
        // Covers a key before any header, the General section and its escaped form, a backslash
        // inside a header, percent escapes in sections and keys including a %U form, and blanks
        // around a key name.
        QTest::newRow("sections and escaped keys") << QByteArray("top=text:0\n"
                                                                 "[General]\n"
                                                                 "general=text:1\n"
                                                                 "[%General]\n"
                                                                 "k=text:2\n"
                                                                 "[Software\\Norvane]\n"
                                                                 "A=text:3\n"
                                                                 "[Windows%20Media]\n"
                                                                 "B\\%40=text:4\n"
                                                                 "%U00FC%=text:5\n"
                                                                 "  spaced key  = text:6\n");
        // One key is reached through different headers and repeated lines; SettingsIniFile must
        // settle on the same value for it as QSettings does.
        QTest::newRow("one key in several sections") << QByteArray("[Software]\n"
                                                                   "Norvane\\A=text:1\n"
                                                                   "[Software\\Norvane]\n"
                                                                   "A=text:2\n"
                                                                   "[Software]\n"
                                                                   "Norvane\\A=text:3\n"
                                                                   "Norvane\\B=text:4\n"
                                                                   "Norvane\\B=text:5\n");
        // A byte order mark, CRLF breaks, comments led by # or ;, a comment after a header, a line
        // without '=' and a last line without a break must be skipped or read as QSettings does.
        QTest::newRow("comments, stray lines, BOM, CRLF") << QByteArray("\xef\xbb\xbf# hash\r\n"
                                                                        "; semicolon\r\n"
                                                                        "[S] ; after a header\r\n"
                                                                        "stray\r\n"
                                                                        "a = text:1 \r\n"
                                                                        "   ; indented\r\n"
                                                                        "b=text:2");
        // The quote on b's line is never closed; whatever QSettings makes of the lines after it,
        // the [T] header included, SettingsIniFile must match.
        QTest::newRow("quotes left open") << QByteArray("[S]\na=text:1\nb=\"open\n[T]\nc=text:2\n");
    }

    void readsWhatQSettingsReads()
    {
        QFETCH(QByteArray, content);
        // Comparing strings rather than a bool makes a failure print the first difference found.
        QCOMPARE(differenceFromQSettings(content), QString());
    }

    // Each row edits one key of before and expects after byte for byte: only the key's own line
    // changes or one line is added, while comments, blank lines and stray lines stay.
    void setTextChangesOnlyItsLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("comments of both kinds and blank lines") << QByteArray("# kept by the administrator\n"
                                                                              "[Software]\n"
                                                                              "; the service\n"
                                                                              "Norvane\\Port=number:80\n"
                                                                              "\n"
                                                                              "; end\n")
                                                                << portKey << QStringLiteral("number:8080")
                                                                << QByteArray("# kept by the administrator\n"
                                                                              "[Software]\n"
                                                                              "; the service\n"
                                                                              "Norvane\\Port=number:8080\n"
                                                                              "\n"
                                                                              "; end\n");
        // The new line goes right after the section's last value line, ahead of the blank line and
        // comment that precede the next header.
        QTest::newRow("new key after its section's last value, stray line kept")
            << QByteArray("[Software]\n"
                          "Norvane\\A=number:1\n"
                          "not a setting\n"
                          "Norvane\\B=number:2\n"
                          "\n"
                          "; another section follows\n"
                          "[Other]\n"
                          "x=text:y\n")
            << QStringLiteral("Software/Norvane/C") << QStringLiteral("text:c")
            << QByteArray("[Software]\n"
                          "Norvane\\A=number:1\n"
                          "not a setting\n"
                          "Norvane\\B=number:2\n"
                          "Norvane\\C=text:c\n"
                          "\n"
                          "; another section follows\n"
                          "[Other]\n"
                          "x=text:y\n");
        // A missing section is appended after a separating blank line, with the key's first
        // segment as header and the rest joined by backslashes.
        QTest::newRow("missing section added at the end")
            << QByteArray("[Other]\nx=text:y\n") << portKey << QStringLiteral("number:1")
            << QByteArray("[Other]\nx=text:y\n\n[Software]\nNorvane\\Port=number:1\n");
        // The file already ends in a blank line, so no second one is added before the new header.
        QTest::newRow("after a blank last line")
            << QByteArray("[Other]\nx=text:y\n\n") << portKey << QStringLiteral("number:1")
            << QByteArray("[Other]\nx=text:y\n\n[Software]\nNorvane\\Port=number:1\n");
        // The last line gets its line break before the new line is added after it.
        QTest::newRow("after a last line without line break")
            << QByteArray("[Software]\nNorvane\\A=number:1") << portKey << QStringLiteral("number:2")
            << QByteArray("[Software]\nNorvane\\A=number:1\nNorvane\\Port=number:2\n");
        // In an empty file, a space in the section is written as %20 and a key segment "@" as %40.
        QTest::newRow("empty file, escaped key")
            << QByteArray() << QStringLiteral("Windows Media/WMSDK/@") << QStringLiteral("text:x")
            << QByteArray("[Windows%20Media]\nWMSDK\\%40=text:x\n");
        // Lookup matches decoded names, so the escaped line is found and only its value changes.
        QTest::newRow("escaped key found")
            << QByteArray("[Windows%20Media]\nWMSDK\\Video%20Encode\\%40=text:-x\n")
            << QStringLiteral("Windows Media/WMSDK/Video Encode/@") << QStringLiteral("text:-y")
            << QByteArray("[Windows%20Media]\nWMSDK\\Video%20Encode\\%40=text:-y\n");
        // The key's parent path has a header of its own, so the new key goes under that deeper
        // header with only its last segment, "Port".
        QTest::newRow("deeper section takes the new key")
            << QByteArray("[Software]\nA=text:1\n[Software\\Norvane]\nB=text:2\n[Other]\nx=text:y\n") << portKey
            << QStringLiteral("number:1")
            << QByteArray("[Software]\nA=text:1\n[Software\\Norvane]\nB=text:2\nPort=number:1\n[Other]\nx=text:y\n");
        QTest::newRow("key before any section")
            << QByteArray("Software\\Norvane\\Port=number:1\n[Other]\nx=text:y\n") << portKey
            << QStringLiteral("number:2") << QByteArray("Software\\Norvane\\Port=number:2\n[Other]\nx=text:y\n");
        // Only the value changes; the blanks around '=' and around the value, and the comment
        // after it, stay.
        QTest::newRow("comment after the value and blanks kept")
            << QByteArray("[Software]\nNorvane\\Port =  number:80  ; the port\n") << portKey
            << QStringLiteral("number:8080") << QByteArray("[Software]\nNorvane\\Port =  number:8080  ; the port\n");
        // The continuation line belongs to the old value, so it goes with it, while the comment
        // after stays.
        QTest::newRow("value continued over lines replaced whole")
            << QByteArray("[Software]\nNorvane\\Port=text:a\\\n  b\n# after\n") << portKey << QStringLiteral("text:c")
            << QByteArray("[Software]\nNorvane\\Port=text:c\n# after\n");
        // The later of two lines with the same key is the one rewritten; the check against
        // QSettings shows it is also the line that is read.
        QTest::newRow("of two lines the one read")
            << QByteArray("[Software]\nNorvane\\Port=number:1\nNorvane\\Port=number:2\n") << portKey
            << QStringLiteral("number:3") << QByteArray("[Software]\nNorvane\\Port=number:1\nNorvane\\Port=number:3\n");
        // The new line takes the file's CRLF break, and the byte order mark stays at the start.
        QTest::newRow("CRLF line breaks")
            << QByteArray("\xef\xbb\xbf[Software]\r\nNorvane\\A=text:y\r\n") << portKey << QStringLiteral("number:1")
            << QByteArray("\xef\xbb\xbf[Software]\r\nNorvane\\A=text:y\r\n"
                          "Norvane\\Port=number:1\r\n");
        // The unclosed quote comes after the edited line, so the edit goes through and the open
        // quote stays as it was.
        QTest::newRow("value before quotes left open")
            << QByteArray("[Software]\nNorvane\\Port=number:1\nb=\"open\n") << portKey << QStringLiteral("number:2")
            << QByteArray("[Software]\nNorvane\\Port=number:2\nb=\"open\n");
        // Unquoted, a value with a comma would be read as a list, so it is written in quotes.
        QTest::newRow("value needing quotes")
            << QByteArray("[Software]\nNorvane\\Port=text:a\n") << portKey << QStringLiteral("text:a, b")
            << QByteArray("[Software]\nNorvane\\Port=\"text:a, b\"\n");
    }

    void setTextChangesOnlyItsLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, after);

        SettingsIniFile file(before);
        QVERIFY(file.setText(key, text));
        // content() must equal after exactly, so any reordering, re-quoting or change of line
        // breaks fails the row.
        QCOMPARE(file.content(), after);
        QCOMPARE(file.text(key), std::optional(text));
        // The expected bytes are checked against QSettings too, so a row cannot expect text that
        // QSettings would read differently.
        QCOMPARE(differenceFromQSettings(after), QString());
    }

    // Each row removes portKey from before; only the key's own lines go, in every section where it
    // appears, while headers, comments and blank lines stay.
    void removeTakesOnlyTheKeysLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("comments kept") << QByteArray("# c\n[Software]\n; about the port\nNorvane\\Port=number:1\n"
                                                     "Norvane\\B=number:2\n")
                                       << QByteArray("# c\n[Software]\n; about the port\nNorvane\\B=number:2\n");
        // The key is defined under [Software] and under the deeper header; both lines go, and the
        // emptied headers stay.
        QTest::newRow("every line of the key") << QByteArray(
            "[Software]\nNorvane\\Port=number:1\n[Software\\Norvane]\nPort=number:2\n\n[Other]\n"
            "x=text:y\n") << QByteArray("[Software]\n[Software\\Norvane]\n\n[Other]\nx=text:y\n");
        // A comment after the value is kept on a line of its own, and the line's indentation goes
        // with the value.
        QTest::newRow("comment after the value stays")
            << QByteArray("[Software]\n  Norvane\\Port=number:1 ; note\nNorvane\\B=number:2\n")
            << QByteArray("[Software]\n; note\nNorvane\\B=number:2\n");
        // Removing the unterminated last line leaves the file ending in the previous line's CRLF.
        QTest::newRow("last line without line break")
            << QByteArray("[Software]\r\nNorvane\\B=number:2\r\nNorvane\\Port=number:1")
            << QByteArray("[Software]\r\nNorvane\\B=number:2\r\n");
        // A missing key still counts as success and leaves the bytes unchanged, since remove must
        // return true for every row.
        QTest::newRow("missing key") << QByteArray("[Software]\nx=1\n") << QByteArray("[Software]\nx=1\n");
    }

    void removeTakesOnlyTheKeysLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);

        SettingsIniFile file(before);
        QVERIFY(file.remove(portKey));
        QCOMPARE(file.content(), after);
        QVERIFY(!allKeys(file).contains(portKey));
        QCOMPARE(differenceFromQSettings(after), QString());
    }

    // Each row sets one key in an empty file both through QSettings and through SettingsIniFile,
    // and the bytes must match exactly, which covers the quoting and escaping QSettings applies
    // when it writes.
    void writesTheBytesQSettingsWrites_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");

        const QString key = QStringLiteral("Software/Norvane/Vistrel/Settings/Name");
        QTest::newRow("plain") << key << QStringLiteral("text:plain");
        QTest::newRow("separators") << key << QStringLiteral("text:a, b; c = d");
        QTest::newRow("leading blank") << key << QStringLiteral(" text");
        QTest::newRow("trailing blank") << key << QStringLiteral("text ");
        QTest::newRow("leading @") << key << QStringLiteral("@Variant(x)");
        // The length is passed because the literal holds a NUL; the string keeps all eight
        // characters.
        QTest::newRow("NUL") << key << QString::fromLatin1("text:a\0b", 8);
        // The literal is split after "\x01" because a hex escape takes every hex digit that
        // follows; joined, "\x019" would form a single escape.
        QTest::newRow("controls") << key
                                  << QStringLiteral("text:\t\n\r\a\b\f\v\x01"
                                                    "9\x1f\x7f");
        QTest::newRow("quotes and backslashes") << key << QStringLiteral("text:\"q\" \\ \\\\");
        QTest::newRow("beyond ASCII") << key << QStringLiteral("text:\u00fc\u20ac\U0001F600");
        QTest::newRow("escaped key") << QStringLiteral("Windows Media/a b/@/\u00fc/%/\u20ac/x.y_z-1")
                                     << QStringLiteral("text:x");
        // General is the name QSettings uses for keys without a group, so a real section of that
        // name must be written the way QSettings writes it.
        QTest::newRow("section named General") << QStringLiteral("General/x") << QStringLiteral("text:x");
    }

    void writesTheBytesQSettingsWrites()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);

        // The file exists but is empty, so QSettings starts from no content, like the
        // default-built SettingsIniFile below.
        const QString path = freshFile({});
        {
            // The inner scope ends before the file is read, and the QSettings destructor writes
            // pending changes to disk.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(key, text);
        }
        SettingsIniFile file;
        QVERIFY(file.setText(key, text));
        QCOMPARE(file.content(), readAll(path));
        QCOMPARE(SettingsIniFile(readAll(path)).text(key), std::optional(text));
    }

    // In each row the edit would need text that changes how the existing content reads, or the key
    // has no group; setText must refuse it.
    void changesThatWouldAlterOtherValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");

        QTest::newRow("new section after quotes left open") << QByteArray("[S]\na=\"open\n") << portKey;
        // The last line ends in a backslash, which continues a value onto the next line, so text
        // appended after it would join a's value.
        QTest::newRow("new section after a final backslash") << QByteArray("[S]\na=text:x\\") << portKey;
        QTest::newRow("new key after a final backslash") << QByteArray("[S]\na=text:x\\") << QStringLiteral("S/b");
        QTest::newRow("no group") << QByteArray("[S]\na=text:x\n") << QStringLiteral("b");
    }

    void changesThatWouldAlterOtherValuesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);

        SettingsIniFile file(content);
        QVERIFY(!file.setText(key, QStringLiteral("text:v")));
        // A refusal must leave content() identical to the bytes the file was built from.
        QCOMPARE(file.content(), content);
    }
};

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettingsIniFile)
#include "tst_settingsinifile.moc"
