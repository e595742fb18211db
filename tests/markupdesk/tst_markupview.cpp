// The editor controls on a real Qt WebEngine page, made through the classes file like any host makes
// them: loading and its events, the editing commands on a small document, and the clean-up flags.
#include "controls/idezirorhtmlviewui.h"
#include "editortoolbars.h"
#include "markupdeskids.h"
#include "markupdesktest.h"
#include "qzhtmleditor.h"
#include "ui/componentregistry.h"
#include "ui/controlfactory.h"
#include "ui/controlmetadata.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolBar>

#include <dlfcn.h>

using namespace Qt::StringLiterals;
using MarkupDeskTest::evaluate;

// Every test gets a fresh DezirorHTMLView from init, which cleanup destroys; the temporary folder
// and the shown host outlive all the tests.
class MarkupViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startPageRaisesNothing();
    void loadingEvents();
    void quickLoadStaysOutOfDesignMode();
    void dirtyAndSaveWithoutPath();
    void commands_data();
    void commands();
    void colours();
    void fromClipboard();
    void cleanupFlags_data();
    void cleanupFlags();
    void cleanupIsUndone();
    void framesAreRefused();
    void editorForwardsAndReraises();
    void editorToolbars();
    void editingKeysStayInTheSurface();
    void badMorsels_data();
    void badMorsels();

private:
    // Wraps body in a UTF-8 page, writes it to a new file, goes to it and returns whether
    // OnEndLoad came within the load timeout.
    bool load(const QString& body, bool newMorsel = false, bool quickLoad = false, CleanupFlags flags = {});
    QString body();

    // Holds classes.conf and every page the tests write, until the test case ends.
    QTemporaryDir m_dir;
    QWidget m_host;
    // Both come from one ControlFactory::create call, so m_view is cleared together with m_widget.
    QWidget* m_widget = nullptr;
    IDezirorHTMLViewUI* m_view = nullptr;
};

void MarkupViewTest::initTestCase()
{
    // Set before registerComponents runs, so the registration goes to a file in the temporary
    // folder.
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(m_dir.filePath(u"classes.conf"_s)));
    void* library = dlopen(MARKUPDESK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(library, "registerComponents"));
    QVERIFY(registerComponents);
    // The library is loaded and unloaded only to register its classes; the controls are later made
    // through the factory, as a host would make them.
    QCOMPARE(registerComponents(), ComponentRegistry::RegistrationDone);
    dlclose(library);
    // libraryFor is compared against the canonical path, so a symbolic link or a relative path
    // would not match.
    const QString path = QFileInfo(QStringLiteral(MARKUPDESK_LIBRARY)).canonicalFilePath();
    // What a host reads before loading the library: the controls need Qt WebEngine.
    const auto metadata = ControlMetadata::ofLibrary(path);
    QVERIFY(metadata && metadata->needs(ControlMetadata::webEngine()));
    // Each class is checked under its plain id and its ".1" id.
    for (const QString& id : { u"QZHTMLEditor"_s, u"QZHTMLEditor.1"_s, u"DezirorHTMLView"_s, u"DezirorHTMLView.1"_s,
             u"DezirorHTMLViewUIHandler"_s, u"DezirorHTMLViewUIHandler.1"_s })
        QCOMPARE(ComponentRegistry::libraryFor(id), path);
    // The host is shown before any control is created, so every control has a visible parent.
    m_host.resize(800, 600);
    m_host.show();
}

void MarkupViewTest::init()
{
    // On failure, created.error holds the reason, which QVERIFY2 prints.
    const auto created = ControlFactory::create<IDezirorHTMLViewUI>(u"DezirorHTMLView"_s, &m_host);
    QVERIFY2(created.control, qPrintable(created.error));
    m_widget = created.widget;
    m_view = created.control;
    m_widget->resize(800, 600);
    m_widget->show();
}

void MarkupViewTest::cleanup()
{
    delete m_widget;
    m_widget = nullptr;
    m_view = nullptr;
}

bool MarkupViewTest::load(const QString& body, bool newMorsel, bool quickLoad, CleanupFlags flags)
{
    // Static, so the file name differs on every call across all tests.
    static int count = 0;
    const QString path = MarkupDeskTest::writeFile(m_dir.path(), u"page%1.htm"_s.arg(++count),
        (u"<!DOCTYPE html><html><head><meta charset=utf-8></head><body>"_s + body + u"</body></html>"_s).toUtf8());
    // The spy exists before GotoURL, so an end raised during the call is not missed.
    QSignalSpy ended(m_widget, SIGNAL(OnEndLoad(int)));
    m_view->GotoURL(path, newMorsel, false, quickLoad, false, flags);
    return ended.wait(MarkupDeskTest::loadTimeoutMs);
}

QString MarkupViewTest::body()
{
    // Once to let the answers of earlier calls run, once to read.
    evaluate(m_view->WebBrowser(), u"0"_s);
    // Read after the flushing evaluation above, so earlier editing calls have reached the page.
    return evaluate(m_view->WebBrowser(), u"document.body.innerHTML"_s).toString();
}

void MarkupViewTest::startPageRaisesNothing()
{
    QSignalSpy started(m_widget, SIGNAL(OnStartLoad()));
    QSignalSpy ended(m_widget, SIGNAL(OnEndLoad(int)));
    auto* browser = qobject_cast<QWebEngineView*>(m_view->WebBrowser());
    QVERIFY(browser);
    // A new view shows its qrc start page on its own; the test waits for it.
    QTRY_COMPARE_WITH_TIMEOUT(browser->page()->url().scheme(), u"qrc"_s, MarkupDeskTest::loadTimeoutMs);
    // One round trip to the page gives any load signal for the start page time to arrive before
    // the counts are read.
    evaluate(browser, u"0"_s);
    QCOMPARE(started.count(), 0);
    QCOMPARE(ended.count(), 0);
    // Nothing to work on yet: the members that need a document do nothing.
    QVERIFY(!m_view->InsertHTML(u"<b>x</b>"_s));
    QVERIFY(m_view->IsDirty());
}

void MarkupViewTest::loadingEvents()
{
    QSignalSpy started(m_widget, SIGNAL(OnStartLoad()));
    QSignalSpy ended(m_widget, SIGNAL(OnEndLoad(int)));
    QSignalSpy progress(m_widget, SIGNAL(OnLoadProgress(int)));
    // The first page holds two script elements, one of them external, and the second none:
    // OnEndLoad reports 2 and then 0 (and 1 for the single empty script in
    // editorForwardsAndReraises).
    QVERIFY(load(u"<script>var a;</script><p>one</p><script src=x.js></script>"_s));
    QVERIFY(load(u"<p>two</p>"_s));
    // Two loads in a row raise OnStartLoad once but OnEndLoad twice.
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 2);
    QCOMPARE(ended.at(0).at(0).toInt(), 2);
    QCOMPARE(ended.at(1).at(0).toInt(), 0);
    QVERIFY(!progress.isEmpty());
    // Every progress report lies in 1 to 100, and the last one is 100.
    for (const auto& arguments : progress)
        QVERIFY(arguments.at(0).toInt() >= 1 && arguments.at(0).toInt() <= 100);
    QCOMPARE(progress.last().at(0).toInt(), 100);
    // A normal load leaves the page in design mode, ready for editing.
    QCOMPARE(evaluate(m_view->WebBrowser(), u"document.designMode"_s).toString(), u"on"_s);
    // The page's own scripts do not run; the editor's do.
    QCOMPARE(evaluate(m_view->WebBrowser(), u"typeof window.a"_s).toString(), u"undefined"_s);
}

void MarkupViewTest::quickLoadStaysOutOfDesignMode()
{
    // The quick-load argument is the only change from a normal load.
    QVERIFY(load(u"<p>quick</p>"_s, false, true));
    QCOMPARE(evaluate(m_view->WebBrowser(), u"document.designMode"_s).toString(), u"off"_s);
}

void MarkupViewTest::dirtyAndSaveWithoutPath()
{
    // The morsel argument is true here, so the page loads as a new morsel.
    QVERIFY(load(u"<p id=p>hello</p>"_s, true));
    QVERIFY(!m_view->IsDirty());
    // A new morsel has no file path of its own: nothing to save to.
    QVERIFY(!m_view->Save(false));
    evaluate(m_view->WebBrowser(), u"getSelection().selectAllChildren(document.getElementById('p'))"_s);
    m_view->FormatSelected(u"Bold"_s);
    // Formatting runs in the page, so the dirty state only changes later and is polled.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->IsDirty(), MarkupDeskTest::loadTimeoutMs);

    QVERIFY(load(u"<p>again</p>"_s));
    // Loading another page clears the dirty state.
    QVERIFY(!m_view->IsDirty());
}

void MarkupViewTest::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("value"); // empty: FormatSelected
    QTest::addColumn<QString>("expected");

    // The untouched rest of the paragraph when only "hello" is changed.
    const QString rest = u" world</p>"_s;
    QTest::newRow("Bold") << u"Bold"_s << QString() << u"<p id=\"p\"><b>hello</b>"_s + rest;
    QTest::newRow("Italic") << u"Italic"_s << QString() << u"<p id=\"p\"><i>hello</i>"_s + rest;
    QTest::newRow("Underline") << u"Underline"_s << QString() << u"<p id=\"p\"><u>hello</u>"_s + rest;
    // FormatSelected uses the editor's highlight colour, the same gold that SettingColorHighlight
    // reports in editorForwardsAndReraises.
    QTest::newRow("Highlight") << u"BackColor"_s << QString()
                               << u"<p id=\"p\"><span style=\"background-color: rgb(255, 215, 0);\">hello</span>"_s
            + rest;
    QTest::newRow("JustifyCenter") << u"JustifyCenter"_s << QString()
                                   << u"<p id=\"p\" style=\"text-align: center;\">hello world</p>"_s;
    QTest::newRow("JustifyRight") << u"JustifyRight"_s << QString()
                                  << u"<p id=\"p\" style=\"text-align: right;\">hello world</p>"_s;
    QTest::newRow("InsertOrderedList") << u"InsertOrderedList"_s << QString()
                                       << u"<p id=\"p\"><ol><li>hello world</li></ol></p>"_s;
    QTest::newRow("InsertUnorderedList") << u"InsertUnorderedList"_s << QString()
                                         << u"<p id=\"p\"><ul><li>hello world</li></ul></p>"_s;
    // Deleting "hello" leaves the leading space of " world" as &nbsp;.
    QTest::newRow("Delete") << u"Delete"_s << QString() << u"<p id=\"p\">&nbsp;world</p>"_s;
    QTest::newRow("FontName") << u"FontName"_s << u"Arial"_s
                              << u"<p id=\"p\"><font face=\"Arial\">hello</font>"_s + rest;
    QTest::newRow("FontSize") << u"FontSize"_s << u"5"_s << u"<p id=\"p\"><font size=\"5\">hello</font>"_s + rest;
    // The page writes the colour in lower case.
    QTest::newRow("ForeColor") << u"ForeColor"_s << u"#FF0000"_s
                               << u"<p id=\"p\"><font color=\"#ff0000\">hello</font>"_s + rest;
    QTest::newRow("CreateLink") << u"CreateLink"_s << u"http://example.org/"_s
                                << u"<p id=\"p\"><a href=\"http://example.org/\">hello</a>"_s + rest;
    // The image replaces the selected word.
    QTest::newRow("InsertImage") << u"InsertImage"_s << u"pic.png"_s
                                 << u"<p id=\"p\"><img src=\"pic.png\">&nbsp;world</p>"_s;
}

void MarkupViewTest::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QVERIFY(load(u"<p id=p>hello world</p>"_s));
    // Selects characters 0 to 5 of the paragraph's text node, the word "hello".
    evaluate(m_view->WebBrowser(),
        u"(() => { const t = document.getElementById('p').firstChild; const r = document.createRange();"
        " r.setStart(t, 0); r.setEnd(t, 5); getSelection().removeAllRanges(); getSelection().addRange(r); })()"_s);
    // An empty value goes to FormatSelected, FontName, FontSize and ForeColor go to their own
    // members, and anything else goes to FormatSelectedWith.
    if (value.isEmpty())
        m_view->FormatSelected(command);
    else if (command == u"FontName"_s)
        m_view->ChangeFont(value);
    else if (command == u"FontSize"_s)
        m_view->ChangeFontSize(value.toInt());
    else if (command == u"ForeColor"_s)
        m_view->ChangeColor(command, QColor(value));
    else
        m_view->FormatSelectedWith(command, value);
    // body() flushes the page first, so the command has been applied before the read.
    QCOMPARE(body(), expected);
}

void MarkupViewTest::colours()
{
    QVERIFY(load(u"<p id=p>hello</p>"_s));
    evaluate(m_view->WebBrowser(), u"getSelection().selectAllChildren(document.getElementById('p'))"_s);
    m_view->ChangeColor(u"ForeColor"_s, QColor(0x12, 0x34, 0x56));
    // The background is set as "bgcolor" and read back as "BGColor", so the test relies on the
    // name being matched without regard to case.
    m_view->ChangeColor(u"bgcolor"_s, QColor(0xAB, 0xCD, 0xEF));
    std::optional<QColor> text, background;
    bool answered = false;
    // Answers come in call order, so the second callback setting answered means the first has
    // already run.
    m_view->GetCurrentColor(u"ForeColor"_s, [&](std::optional<QColor> c) { text = c; });
    m_view->GetCurrentColor(u"BGColor"_s, [&](std::optional<QColor> c) {
        background = c;
        answered = true;
    });
    // The callbacks run asynchronously, so the flag is polled.
    QTRY_VERIFY_WITH_TIMEOUT(answered, MarkupDeskTest::loadTimeoutMs);
    QCOMPARE(text, QColor(0x12, 0x34, 0x56));
    QCOMPARE(background, QColor(0xAB, 0xCD, 0xEF));
}

void MarkupViewTest::fromClipboard()
{
    QGuiApplication::clipboard()->setText(u"from the clipboard"_s);
    const QString path = MarkupDeskTest::writeFile(m_dir.path(), u"clip.htm"_s, "<body><p>loaded</p></body>");
    QSignalSpy ended(m_widget, SIGNAL(OnEndLoad(int)));
    // The third argument is true here: the body ends up with the clipboard text instead of the
    // file's "loaded".
    m_view->GotoURL(path, true, true, false, false, {});
    QVERIFY(ended.wait(MarkupDeskTest::loadTimeoutMs));
    // Polled, because the clipboard text can arrive after OnEndLoad.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->WebBrowser(), u"document.body.innerText"_s).toString().trimmed(),
        u"from the clipboard"_s, MarkupDeskTest::loadTimeoutMs);
}

void MarkupViewTest::cleanupFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // Written in upper case; innerHTML gives the tags back in lower case.
    const QString table = u"<TABLE><TBODY><TR><TD>a</TD><TD>b</TD></TR></TBODY></TABLE>"_s;
    QTest::newRow("0 changes nothing") << 0 << table
                                       << u"<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"_s;
    // Flag 32 does nothing on its own; the 36 row shows it together with 4.
    QTest::newRow("32 alone changes nothing") << 32 << u"<p>x</p>"_s << u"<p>x</p>"_s;
    // Flag 1 drops the table tags, joins the cells and ends each row with <br>.
    QTest::newRow("1 tables") << 1 << table << u"ab<br>"_s;
    // Header cells survive the table clean-up.
    QTest::newRow("1 keeps header cells")
        << 1 << u"<table><tr><th>h</th><td>a</td></tr></table>"_s << u"<th>h</th>a<br>"_s;
    // Only real table tags are touched: track is not tr, and "a>b" in an attribute and escaped
    // text stay as they are.
    QTest::newRow("1 leaves look-alike tags and text")
        << 1 << u"<video><track kind=captions></video><p title='a>b'>&lt;tr&gt;</p>"_s
        << u"<video><track kind=\"captions\"></video><p title=\"a>b\">&lt;tr&gt;</p>"_s;
    // Flag 2 removes headings and fonts; the heading's text is followed by <br>.
    QTest::newRow("2 fonts and headings")
        << 2 << u"<h2>Title</h2>text <font color=red>red</font>"_s << u"Title<br>text red"_s;
    // Flag 4 leaves the body's content alone; its effect on the background is checked in
    // cleanupFlags.
    QTest::newRow("4 background") << 4 << u"<p>x</p>"_s << u"<p>x</p>"_s;
    // Flag 8 empties script elements, drops on-event attributes and removes javascript: links.
    QTest::newRow("8 scripts")
        << 8 << u"<script>var a = 1;</script><p onclick=\"go()\">p</p><a href=\"javascript:go()\">l</a>"_s
        << u"<script></script><p>p</p><a>l</a>"_s;
    // Flag 16 turns absolute positioning into static at any depth and in any case, keeps the other
    // declarations and ends them with a semicolon.
    QTest::newRow("16 positioning")
        << 16 << u"<ul><li><ul><li><span style=\"position: ABSOLUTE; left: 5px\">deep</span></li></ul></li></ul>"_s
        << u"<ul><li><ul><li><span style=\"position: static; left: 5px;\">deep</span></li></ul></li></ul>"_s;
    QTest::newRow("1 leaves positioning")
        << 1 << u"<span style=\"position: absolute;\">x</span>"_s << u"<span style=\"position: absolute;\">x</span>"_s;
    // 31 is 1+2+4+8+16: the div, span, script and heading all go, and what is left is
    // "a<br>T<br>".
    QTest::newRow("31 formatting")
        << 31 << u"<div><span style=\"position:absolute\">a</span></div><script>var b;</script><h1>T</h1>"_s
        << u"a<br>T<br>"_s;
    // 36 is 32+4: paragraphs become text separated by <br><br>, and escaped text stays escaped.
    QTest::newRow("36 text only") << 36 << u"<p>one</p><p>two &lt;b&gt;</p>"_s << u"one<br><br>two &lt;b&gt;"_s;
}

void MarkupViewTest::cleanupFlags()
{
    QFETCH(int, flags);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    // Every page carries a background image and colour, so flag 4's effect shows on each row.
    QVERIFY(load(u"<body background=\"bg.png\" bgcolor=\"#00ff00\">"_s + body));
    m_view->RemoveFormatting(CleanupFlags::fromInt(flags));
    QCOMPARE(this->body(), expected);
    const QString background = evaluate(m_view->WebBrowser(), u"document.body.getAttribute('background')"_s).toString();
    const QString colour = evaluate(m_view->WebBrowser(), u"document.bgColor"_s).toString().toLower();
    // With flag 4, the image attribute is removed and the colour becomes white; without it, both
    // stay.
    const bool cleared = (flags & 4) != 0;
    QCOMPARE(background.isEmpty(), cleared);
    QCOMPARE(colour, cleared ? u"#ffffff"_s : u"#00ff00"_s);
}

void MarkupViewTest::cleanupIsUndone()
{
    QVERIFY(load(u"<table><tr><td>a</td></tr></table>"_s));
    const QString before = body();
    // A single Undo must bring back the whole clean-up.
    m_view->RemoveFormatting(CleanupFlag::Tables);
    QCOMPARE(body(), u"a<br>"_s);
    m_view->FormatSelected(u"Undo"_s);
    QCOMPARE(body(), before);
}

void MarkupViewTest::framesAreRefused()
{
    const QString frame
        = MarkupDeskTest::writeFile(m_dir.path(), u"inner.htm"_s, "<body><table><tr><td>in</td></tr></table></body>");
    const QString page = MarkupDeskTest::writeFile(m_dir.path(), u"frames.htm"_s,
        "<html><frameset cols='50%,50%'><frame src='inner.htm'><frame src='inner.htm'></frameset></html>");
    // Only the frameset page is loaded; it refers to inner.htm by relative name.
    Q_UNUSED(frame);
    QSignalSpy ended(m_widget, SIGNAL(OnEndLoad(int)));
    m_view->GotoURL(page, false, false, false, false, {});
    QVERIFY(ended.wait(MarkupDeskTest::loadTimeoutMs));
    // Pages with frames refuse the clean-up and show a message box in its place.
    m_view->RemoveFormatting(CleanupFlag::Tables);
    QMessageBox* box = nullptr;
    // The box appears after the call returns, so it is polled as a child of the widget.
    QTRY_VERIFY_WITH_TIMEOUT((box = m_widget->findChild<QMessageBox*>()) != nullptr, MarkupDeskTest::loadTimeoutMs);
    QCOMPARE(box->text(), u"Feature not supported in pages that contain frames."_s);
    QCOMPARE(box->windowTitle(), u"Vistrel HTML Editor"_s);
    box->close();
    const QString inner
        = evaluate(m_view->WebBrowser(), u"document.getElementsByTagName('frame')[0].contentDocument.body.innerHTML"_s)
              .toString();
    // The frame's table must still be there after the refused clean-up.
    QVERIFY2(inner.contains(u"<table>"_s), qPrintable(inner));
}

void MarkupViewTest::editorForwardsAndReraises()
{
    // The editor is made through the factory like the view, and its members and properties must
    // agree.
    const auto created = ControlFactory::create<IQZHTMLEditor>(u"QZHTMLEditor"_s, &m_host);
    QVERIFY2(created.control, qPrintable(created.error));
    QScopedPointer<QWidget> editor(created.widget);
    IQZHTMLEditor* control = created.control;
    // The editor's defaults: no save button, gold highlight, Verdana.
    QVERIFY(!control->ShowSaveButton());
    control->setShowSaveButton(true);
    QVERIFY(editor->property("ShowSaveButton").toBool());
    // setProperty returns true only for a declared property, so SettingFontSize must be one.
    QVERIFY(editor->setProperty("SettingFontSize", 3));
    QCOMPARE(control->SettingFontSize(), 3);
    QCOMPARE(control->SettingColorHighlight(), QColor(255, 215, 0));
    QCOMPARE(control->SettingFontName(), u"Verdana"_s);

    QSignalSpy started(editor.get(), SIGNAL(OnStartLoad()));
    QSignalSpy ended(editor.get(), SIGNAL(OnEndLoad(int)));
    const QString path
        = MarkupDeskTest::writeFile(m_dir.path(), u"editor.htm"_s, "<body><script></script><p>x</p></body>");
    control->GotoURL(path, false, false, false, false, {});
    QVERIFY(ended.wait(MarkupDeskTest::loadTimeoutMs));
    QCOMPARE(started.count(), 1);
    // One script element on the page, so OnEndLoad reports 1.
    QCOMPARE(ended.at(0).at(0).toInt(), 1);
    QVERIFY(!control->IsDirty());
}

// After the first load for editing, Backspace and the arrows reach the surface, not a window shortcut.
void MarkupViewTest::editingKeysStayInTheSurface()
{
    QWidget window;
    window.resize(600, 400);
    auto* editor = new QZHTMLEditor(&window);
    editor->resize(600, 400);
    // A window shortcut on Left shows whether the key reached the page or went to the window.
    QShortcut left(Qt::Key_Left, &window);
    left.setContext(Qt::WindowShortcut);
    QSignalSpy shortcut(&left, &QShortcut::activated);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The key goes to the browser's focus proxy, the widget that takes keyboard input.
    QWidget* surface = editor->WebBrowser()->focusProxy();
    QVERIFY(surface);
    QTest::keyClick(surface, Qt::Key_Left);
    QCOMPARE(shortcut.count(), 1); // nothing loaded for editing yet

    QSignalSpy ended(editor, &QZHTMLEditor::OnEndLoad);
    editor->GotoURL(MarkupDeskTest::writeFile(m_dir.path(), u"keys.htm"_s, "<body><p>x</p></body>"), false, false,
        false, false, {});
    QVERIFY(ended.wait(MarkupDeskTest::loadTimeoutMs));
    // The proxy is taken again after the load rather than trusting the earlier pointer.
    surface = editor->WebBrowser()->focusProxy();
    QTest::keyClick(surface, Qt::Key_Left);
    QTest::keyClick(surface, Qt::Key_Backspace);
    // After the load, neither Left nor Backspace activates the shortcut.
    QCOMPARE(shortcut.count(), 1);
}

void MarkupViewTest::badMorsels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<QString>("reason"); // what the failure says besides the name; empty: it loads

    // 4096 bytes of content that is not HTML.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7919 % 251);
    // 100,000 unclosed divs.
    QByteArray deep = "<body>";
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    deep += "deep";
    QByteArray pictures = "<body>";
    // 10,000 pictures, each naming a file that does not exist.
    for (int i = 0; i < 10000; ++i)
        pictures += "<img src=\"p" + QByteArray::number(i) + ".png\" width=1 height=1>";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A real 8 by 8 PNG file.
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    const QString noHtml = u"is no HTML page"_s;
    // An empty content writes nothing, so the path names no file.
    QTest::newRow("no such file") << u"missing.htm"_s << QByteArray() << u"could not be loaded"_s;
    // A file named .htm loads even with non-HTML content, while the same bytes named .zip fail.
    QTest::newRow("not HTML") << u"noise.htm"_s << binary << QString();
    // More than the browser itself lays out in minutes: the host stays free and the next morsel loads.
    QTest::newRow("100,000 nested elements") << u"deep.htm"_s << deep << QString();
    QTest::newRow("10,000 pictures") << u"pictures.htm"_s << pictures << QString();
    // Files of other types: the browser would download the first and show the others as they are.
    QTest::newRow("an archive") << u"data.zip"_s << binary << noHtml;
    QTest::newRow("a text file") << u"notes.txt"_s << QByteArray("<b>not markup</b>\n") << noHtml;
    QTest::newRow("a picture") << u"photo.png"_s << png << noHtml;
}

// A morsel that cannot be shown ends with loadFailed and its reason; one that can is ready for
// editing. Never neither, never both.
void MarkupViewTest::badMorsels()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path
        = content.isEmpty() ? m_dir.filePath(name) : MarkupDeskTest::writeFile(m_dir.path(), name, content);
    QSignalSpy ended(m_widget, SIGNAL(OnEndLoad(int)));
    QSignalSpy failed(m_widget, SIGNAL(loadFailed(QString)));
    // The Formatting clean-up is asked for on every row, so bad content also passes through the
    // clean-up.
    m_view->GotoURL(path, false, false, false, false, CleanupFlag::Formatting);
    // This row gives no result to wait for; it only has to keep the host free, so after two
    // seconds the next load must succeed.
    if (name == u"deep.htm"_s) {
        QTest::qWait(2000);
        QVERIFY(load(u"<p>next</p>"_s));
        QCOMPARE(body(), u"<p>next</p>"_s);
        return;
    }
    // Whichever of the two signals comes first ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() + failed.count() > 0, MarkupDeskTest::loadTimeoutMs);
    QCOMPARE(ended.count(), reason.isEmpty() ? 1 : 0);
    QCOMPARE(failed.count(), reason.isEmpty() ? 0 : 1);
    if (!reason.isEmpty()) {
        const QString text = failed.first().first().toString();
        // The failure text names the file as well as the reason.
        QVERIFY2(text.contains(name) && text.contains(reason), qPrintable(text));
    }
    // Whatever happened, the next morsel loads.
    QVERIFY(load(u"<p>next</p>"_s));
    // The next load adds exactly one OnEndLoad and no failure in either case.
    QCOMPARE(ended.count(), reason.isEmpty() ? 2 : 1);
    QCOMPARE(failed.count(), reason.isEmpty() ? 0 : 1);
}

// The buttons of each toolbar in order, "|" for a separator, "[box]" for the font boxes.
void MarkupViewTest::editorToolbars()
{
    // The editor is never shown; its toolbars and actions exist without that.
    QZHTMLEditor editor;
    auto texts = [](QToolBar* bar) {
        QStringList texts;
        for (QAction* action : bar->actions())
            texts.append(action->isSeparator() ? u"|"_s : action->text().isEmpty() ? u"[box]"_s : action->text());
        return texts;
    };
    QCOMPARE(texts(editor.toolbars()->first()),
        QStringList({ u"Save"_s, u"Change Formatting"_s, u"|"_s, u"Undo"_s, u"|"_s, u"Cut"_s, u"Copy"_s, u"Paste"_s,
            u"|"_s, u"Delete Selection"_s, u"|"_s, u"Align Left"_s, u"Center"_s, u"Align Right"_s, u"|"_s,
            u"Numbering"_s, u"Bullets"_s, u"Decrease Indent"_s, u"Increase Indent"_s, u"|"_s, u"Text Color"_s,
            u"Text Background Color"_s, u"Morsel Background Color"_s, u"|"_s, u"Add Hyperlink"_s, u"Insert Image"_s }));
    QCOMPARE(texts(editor.toolbars()->second()),
        QStringList({ u"[box]"_s, u"[box]"_s, u"Highlight"_s, u"|"_s, u"Select All"_s, u"|"_s, u"Bold"_s, u"Italic"_s,
            u"Underline"_s, u"|"_s, u"Line Separator"_s, u"|"_s, u"Left to Right"_s, u"Right to Left"_s }));
    QStringList menu;
    for (QAction* action : editor.toolbars()->cleanMenu()->actions())
        menu.append(action->isSeparator() ? u"|"_s : action->text());
    QCOMPARE(menu,
        QStringList({ u"Apply My Format"_s, u"|"_s, u"Remove Scripts"_s, u"Remove Tables"_s, u"Remove Fonts"_s,
            u"Remove Background"_s, u"Remove Formatting"_s, u"Convert to Text Only"_s }));
    // Apply My Format is what the menu button runs when clicked.
    QCOMPARE(editor.toolbars()->cleanMenu()->defaultAction()->text(), u"Apply My Format"_s);
    // The eight entries match MarkupStrings::fontSizeItems.
    QCOMPARE(editor.toolbars()->fontSizes()->count(), 8);
    QVERIFY(editor.toolbars()->fontNames()->count() > 0);

    QAction* save = editor.toolbars()->action(MarkupCommand::Save);
    // The Save action is hidden until setShowSaveButton(true).
    QVERIFY(!save->isVisible());
    editor.setShowSaveButton(true);
    QVERIFY(save->isVisible());

    // "Change Formatting" waits for the load; "Remove Scripts" is greyed for a page without scripts.
    QAction* change = editor.toolbars()->action(MarkupCommand::ChangeFormatting);
    QSignalSpy started(&editor, &QZHTMLEditor::OnStartLoad);
    QSignalSpy ended(&editor, &QZHTMLEditor::OnEndLoad);
    // Checked at the moment OnStartLoad is raised, while the load is still under way.
    connect(&editor, &QZHTMLEditor::OnStartLoad, this, [&] { QVERIFY(!change->isEnabled()); });
    const QString path = MarkupDeskTest::writeFile(m_dir.path(), u"plain.htm"_s, "<body><p>x</p></body>");
    editor.GotoURL(path, false, false, false, false, {});
    QVERIFY(ended.wait(MarkupDeskTest::loadTimeoutMs));
    QCOMPARE(started.count(), 1);
    QVERIFY(change->isEnabled());
    // plain.htm has no script, so Remove Scripts stays disabled after the load.
    QVERIFY(!editor.toolbars()->action(MarkupCommand::RemoveScripts)->isEnabled());
}

// The shared main for programs that host controls.
CONTROL_HOST_TEST_MAIN(MarkupViewTest)
#include "tst_markupview.moc"
