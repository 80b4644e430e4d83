// The detail view over the results of real runs: the shown text of its three layouts,
// where the highlights fall, navigation, cancelling, saving and "Shell Open".
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "ViewsTestSupport.h"
#include "widgets/HighlightStyles.h"
#include "model/UserMessages.h"
#include "views/DetailF.h"

namespace {

class FakeMessages : public TUserMessages {
public:
    QStringList errors, questions;
    Answer answer = No;
    void ShowError(const std::string& t) override { errors << QString::fromStdString(t); }
    void ShowInfo(const std::string&) override {}
    Answer Ask(const std::string& t, bool) override {
        questions << QString::fromStdString(t);
        return answer;
    }
};

// A run over one file "f.txt" (or name) with the given items.
struct DetailRun {
    RunResults run;
    FakeMessages messages;
    DetailRun(const std::string& bytes, const QStringList& items,
              const std::string& name = "f.txt") {
        run.Write(name, bytes);
        for (const QString& i : items) run.AddItem(i.toStdString());
    }
    // Needs a finished run with a result, since Record points at list[0]. The inputs hold pointers
    // into this object, so it has to outlive each view built from them; the tests declare it
    // before the view for that reason.
    TDetailInputs Inputs(int mode) {
        TDetailInputs in;
        in.Record = &run.list[0];
        in.Mode = mode;
        in.ProjectMode = 3;
        in.Items = &run.items;
        in.TempDir = run.tempDir;
        in.RunNo = run.RunNo();
        in.WarnPatterns = PL("*.exe;*.bat");
        in.Messages = &messages;
        return in;
    }
};

// The shown text (CR LF breaks) of each highlighted stretch.
QStringList StretchTexts(const TDetailF& w) {
    QStringList texts;
    const QString shown = w.Shown().WithCrLf();
    // Start and Length count both characters of a CR LF break, so they index the CR LF form of the
    // text and not the editor's document.
    for (const TStretch& s : w.Stretches()) texts << shown.mid(s.Start, s.Length);
    return texts;
}

// The text and format the editor's document holds at the stretch of a shown position.
QString DocText(const TDetailF& w, int32_t shownStart, int32_t length) {
    QTextCursor c(w.Editor()->document());
    c.setPosition(w.Shown().ShownToDoc(shownStart));
    // Both ends are mapped separately because a stretch's length can differ between the two forms:
    // a line break is two shown positions but a single one in the document.
    c.setPosition(w.Shown().ShownToDoc(shownStart + length), QTextCursor::KeepAnchor);
    // Qt returns a paragraph break in a selection as U+2029, so it is turned into CR LF to compare
    // with the shown text.
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
}

// The format the editor draws at a shown position: the document's own with the
// highlighting of the position's block over it.
QTextCharFormat DocFormat(const TDetailF& w, int32_t shownPos) {
    const int pos = w.Shown().ShownToDoc(shownPos);
    QTextCursor c(w.Editor()->document());
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // wanted position.
    c.setPosition(pos + 1);
    QTextCharFormat f = c.charFormat();
    const QTextBlock block = w.Editor()->document()->findBlock(pos);
    // Highlighting is applied block by block as the view needs it. Without this call the layout of
    // a block that was never displayed would have no formats to read.
    const_cast<TDetailF&>(w).HighlightBlock(block);  // as when it comes into view
    const int inBlock = pos - block.position();
    // The ranges count from the start of the block, and each one covering the position is merged
    // over the document's own format.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (inBlock >= r.start && inBlock < r.start + r.length) f.merge(r.format);
    return f;
}

}  // namespace

// Qt Test calls the private slots as test functions in this order, and a slot named with _data
// supplies the rows for the one it is named after.
class TstDetailF : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layouts_data();
    void layouts();
    void sixDigitOffsets();
    void navigationAtTheEnds();
    void nextMatchRightAfterOpening();
    void repairTakesOverCleanText_data();
    void repairTakesOverCleanText();
    void highlightingFollowsTheView();
    void matchedByNameShowsTheName();
    void cancelWhileLoadingDiscardsTheWindow();
    void saveAsPlainAndRich();
    void shellOpenAsksForWarnedNames();
};

void TstDetailF::layouts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("stretches");  // the shown text of each stretch, in order
    QTest::addColumn<QList<int>>("starts");      // their shown positions
    QTest::addColumn<QString>("shownStart");     // the start of the shown text
    // The match is at byte 6, but each of the two LF breaks before it is shown as CR LF, which
    // moves it to 8.
    QTest::addRow("LF-only lines, match at the start of line 3")
        << QByteArray("ab\ncd\nXYZ rest\n") << QStringList{"XYZ"} << int(dmNormal)
        << QStringList{"XYZ"} << QList<int>{8} << QStringLiteral("ab\r\ncd\r\nXYZ rest\r\n");
    // A space is put before the opening brace, so "hello" moves from 7 to 8.
    QTest::addRow("leading brace guarded")
        << QByteArray("{\\rtf1 hello}\r\n") << QStringList{"hello"} << int(dmNormal)
        << QStringList{"hello"} << QList<int>{8} << QStringLiteral(" {\\rtf1 hello}");
    // The bytes 1 and 2 each become one dot, so positions don't shift, while the tab stays a tab.
    QTest::addRow("control characters as dots")
        << QByteArray("a\x01\x02 key\tz\r\n") << QStringList{"key"} << int(dmNormal)
        << QStringList{"key"} << QList<int>{4} << QStringLiteral("a.. key\tz\r\n");
    // The items are given in the opposite order to their places in the text; the stretches still
    // come out by position, 4 before 8.
    QTest::addRow("two items, overlapping, in position order")
        << QByteArray("one two three\r\n") << QStringList{"three", "two"} << int(dmNormal)
        << QStringList{"two", "three"} << QList<int>{4, 8} << QStringLiteral("one two");
    // The line is broken after 80 characters, so XY takes 78 and 79, the added CR LF takes 80 and
    // 81, and ZW starts at 82. One match therefore gives two stretches.
    QTest::addRow("80 columns: a match across a line end")
        << (QByteArray(78, 'a') + "XYZW" + QByteArray(16, 'b') + "\r\n") << QStringList{"XYZW"}
        << int(dm80Column) << QStringList{"XY", "ZW"} << QList<int>{78, 82}
        << QString(QString(78, QLatin1Char('a')) + QStringLiteral("XY\r\nZW"));
    // G and H are bytes 16 and 17, the first two of the second line. That line starts at 80, its
    // hex digits at column 8 and its characters at column 62, and the match is marked in both
    // places.
    QTest::addRow("hex: 20 bytes give two lines")
        << QByteArray("0123456789ABCDEFGH\r\n") << QStringList{"GH"} << int(dmHex)
        << QStringList{"47 48", "GH"} << QList<int>{80 + 8, 80 + 62}
        << QStringLiteral(
               ";00000  30 31 32 33  34 35 36 37  38 39 41 42  43 44 45 46    "
               "0123456789ABCDEF\r\n;00010  47 48 0D 0A");
    // Byte 10 has its digits at 8 + 10 * 3 + 2 = 40, the 2 being the extra spaces after each group
    // of four, and its character at 62 + 10 = 72. Six bytes fit on the first line and fourteen go
    // to the second, at 88 and 142. The first hex stretch runs on over the two spaces after its
    // last byte because the match continues; the last one ends at its final digit.
    QTest::addRow("hex: a 20-byte match from column 10 over two lines")
        << QByteArray("0123456789abcdefghijklmnopqrst..\r\n") << QStringList{"abcdefghijklmnopqrst"}
        << int(dmHex)
        << QStringList{"61 62  63 64 65 66  ", "abcdef",
                       "67 68 69 6A  6B 6C 6D 6E  6F 70 71 72  73 74", "ghijklmnopqrst"}
        << QList<int>{40, 72, 88, 142} << QStringLiteral(";00000  30 31");
}

void TstDetailF::layouts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    QFETCH(int, mode);
    QFETCH(QStringList, stretches);
    QFETCH(QList<int>, starts);
    QFETCH(QString, shownStart);
    DetailRun d(bytes.toStdString(), items);
    QVERIFY(d.run.Run());
    QCOMPARE(d.run.list.Count(), 1);
    TDetailF w(d.Inputs(mode));
    QVERIFY(w.Prepare());
    // The rows give only the beginning of the text, so the rest is not compared here.
    QVERIFY2(w.Shown().WithCrLf().startsWith(shownStart), qPrintable(w.Shown().WithCrLf()));
    QCOMPARE(StretchTexts(w), stretches);
    QList<int> gotStarts;
    for (const TStretch& s : w.Stretches()) gotStarts << s.Start;
    QCOMPARE(gotStarts, starts);
    // The editor shows the same text at the same places, in the item's style.
    for (const TStretch& s : w.Stretches()) {
        QCOMPARE(DocText(w, s.Start, s.Length), w.Shown().WithCrLf().mid(s.Start, s.Length));
        const QTextCharFormat f = DocFormat(w, s.Start);
        QVERIFY(f.fontUnderline());
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
        QCOMPARE(f.foreground().color(), THighlightStyles::Colour(s.Style));
    }
    if (mode == dmHex) {
        // Every full line takes 80 positions; the characters start at 62 on every line.
        const QStringList lines = w.Shown().WithCrLf().split(QStringLiteral("\r\n"));
        // 78 characters and the CR LF make the 80 positions that the expected starts are built on.
        QCOMPARE(lines[0].size(), 78);
        QCOMPARE(lines[1].mid(TShownText::kHexCharColumn, 2), bytes.mid(16, 2));
    }
    QCOMPARE(w.windowTitle(), QStringLiteral("Detail View - ") +
                                  QString::fromStdString(d.run.dir.File("tree/f.txt")));
}

void TstDetailF::sixDigitOffsets() {
    // 1048576 is 0x100000, the first offset with six hex digits, and the needle begins five bytes
    // after it.
    std::string bytes(1048576 + 5, 'x');
    bytes += "NEEDLE\r\n";
    DetailRun d(bytes, {"NEEDLE"});
    QVERIFY(d.run.Run());
    TDetailF w(d.Inputs(dmHex));
    QVERIFY(w.Prepare());
    const int line = 1048576 / 16;
    const QString shown = w.Shown().WithCrLf();
    // The sixth digit makes the prefix 9 characters long instead of 8, yet the line still begins
    // at a multiple of 80.
    QCOMPARE(shown.mid(line * 80, 9), QStringLiteral(";100000  "));
    QCOMPARE(shown.mid((line - 1) * 80, 8), QStringLiteral(";FFFF0  "));
    // The needle covers bytes 5 to 10 of its line, so the double space between the groups falls
    // after its third byte.
    QCOMPARE(StretchTexts(w), (QStringList{"4E 45 45  44 4C 45", "NEEDLE"}));
    // The characters stay at column 62 although the offset before them is one digit longer.
    QCOMPARE(w.Stretches()[1].Start, line * 80 + 62 + 5);
}

void TstDetailF::navigationAtTheEnds() {
    // The matches are at shown positions 0, 9 and 14: the second line starts at 5 with "dog "
    // before its match, and the third starts at 14.
    DetailRun d("cat\r\ndog cat\r\ncat end\r\n", {"cat"});
    QVERIFY(d.run.Run());
    TDetailF w(d.Inputs(dmNormal));
    QVERIFY(w.Prepare());
    w.show();
    QApplication::setActiveWindow(&w);
    // The keys work as shortcuts, which Qt only delivers in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.Nav().size(), size_t(3));
    auto selected = [&] { return w.ShownSelStart(); };
    QTest::keyClick(&w, Qt::Key_F7);  // First Word
    QCOMPARE(selected(), 0);
    QCOMPARE(w.Editor()->textCursor().selectedText(), QStringLiteral("cat"));
    QTest::keyClick(&w, Qt::Key_F6);  // Prior Word at the first: nothing
    QCOMPARE(selected(), 0);
    QTest::keyClick(&w, Qt::Key_F5);  // Next Match
    QCOMPARE(selected(), 9);
    QTest::keyClick(&w, Qt::Key_F8);  // Last Word
    QCOMPARE(selected(), 14);
    QTest::keyClick(&w, Qt::Key_F5);  // Next Match at the last: nothing
    QCOMPARE(selected(), 14);
    QTest::keyClick(&w, Qt::Key_F6);
    QCOMPARE(selected(), 9);
    QCOMPARE(w.Editor()->textCursor().selectedText(), QStringLiteral("cat"));
}

// The caret was left at the end of the text, so F5 did nothing until a click.
void TstDetailF::nextMatchRightAfterOpening() {
    DetailRun d("dog cat\r\ncat end\r\n", {"cat"});
    QVERIFY(d.run.Run());
    TDetailF w(d.Inputs(dmNormal));
    QVERIFY(w.Prepare());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The first match is at 4 and not at 0, so the F5 below has to move the caret visibly.
    QCOMPARE(w.Editor()->textCursor().position(), 0);
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.ShownSelStart(), 4);
    QCOMPARE(w.Editor()->textCursor().selectedText(), QStringLiteral("cat"));
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.ShownSelStart(), 9);
}

void TstDetailF::repairTakesOverCleanText_data() {
    QTest::addColumn<QString>("text");
    for (const char* t : {"", "a\r\nb\r\n", "a\nb", "a\r\nb\n", "a\rb", "a\r", "{x\r\n", "}",
                          "\r\n\n", "x\r\r\n", "\n"})
        QTest::addRow(
            "%s",
            QString::fromLatin1(t).replace('\r', "CR").replace('\n', "LF").toLatin1().constData())
            << QString::fromLatin1(t);
}

void TstDetailF::repairTakesOverCleanText() {
    // Taking the text over gives the same content as repairing a copy.
    QFETCH(QString, text);
    const std::u16string chars = text.toStdU16String();
    // A view can only be copied from, while the temporary string on the next line can be taken
    // over; that picks the two ways being compared.
    const TDetailContent copied = TDetailContent::Repaired(std::u16string_view(chars));
    const TDetailContent taken = TDetailContent::Repaired(std::u16string(chars));
    QVERIFY(copied.Chars == taken.Chars);
    QVERIFY(copied.Inserted == taken.Inserted);
}

void TstDetailF::highlightingFollowsTheView() {
    // Far more lines than the window shows, a match on each.
    DetailRun d(HitLines(3000), {"hit"});
    QVERIFY(d.run.Run());
    TDetailF w(d.Inputs(dmNormal));
    QVERIFY(w.Prepare());
    w.resize(600, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The formats the editor has for the block of a document position, as drawn.
    auto drawn = [&](int pos) {
        const QTextBlock block = w.Editor()->document()->findBlock(pos);
        QStringList ranges;
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            ranges << QString::number(r.start) + '+' + QString::number(r.length) +
                          (r.format.fontUnderline() ? "u" : "");
        return ranges.join(',');
    };
    // "line 1 hit": the top line has its match coloured.
    QCOMPARE(drawn(0), QStringLiteral("7+3u"));
    // The last line once the last match is brought into view.
    QTest::keyClick(&w, Qt::Key_F8);
    QApplication::processEvents();
    const int last = w.Editor()->textCursor().selectionStart();
    // Polls, because the highlighting may come only with later events after the scroll. The match
    // starts at 10 here, three more than in the first line, as 3000 has three more digits than 1.
    QTRY_COMPARE(drawn(last), QStringLiteral("10+3u"));  // "line 3000 hit"
}

void TstDetailF::matchedByNameShowsTheName() {
    RunResults run;
    run.Write("report-2024.txt", "no content match\n");
    TSrcFileList sources;
    // By file name: the name is the searched text.
    run.AddItem("2024");
    run.names.clear();
    TSrcFileSelRec s;
    s.SourceDir = FromUtf8(run.dir.File("tree") + "/");
    s.IncludeMask = PL("*");
    s.SourceKind = 'D';
    // RunResults::Run() makes one plain file source per name, so this test sets up a folder source
    // with ByFileName and repeats the start, wait and fill steps itself.
    s.SubDirs = 'N';
    s.ByFileName = true;
    sources.AddOrUpdate(-1, s);
    QVERIFY(run.controller.Start(pmMultiSearch, run.items, sources, DefaultAppDefRec()));
    QVERIFY(run.controller.WaitFinished(std::chrono::seconds(20)));
    // The observer fills its results during the run, so they are read only after the controller
    // has finished and gone idle.
    run.controller.WaitIdle(std::chrono::seconds(20));
    QCOMPARE(run.observer.results.size(), size_t(1));
    const TFoundFileResult& r = run.observer.results[0];
    run.list.AddFoundFile(r.FileName, r.TextPath, r.MatchedByName, r.DestDir, r.LineCount,
                          r.MatchCount);
    TDetailInputs in;
    in.Record = &run.list[0];
    in.Items = &run.items;
    in.TempDir = run.tempDir;
    in.RunNo = run.RunNo();
    TDetailF w(in);
    QVERIFY(w.Prepare());
    QCOMPARE(w.Editor()->toPlainText(), QStringLiteral("report-2024.txt"));
    QCOMPARE(StretchTexts(w), QStringList{"2024"});
}

void TstDetailF::cancelWhileLoadingDiscardsTheWindow() {
    // Appended rather than concatenated: GCC 12 warns (-Warray-bounds) on a temporary
    // this large joined with operator+.
    std::string text(4 << 20, 'q');
    text += " word\r\n";
    DetailRun d(text, {"word"});
    QVERIFY(d.run.Run());
    bool sawProgress = false;
    QTimer timer;
    // OpenDetailView returns only when loading is over, so the cancel has to come from a timer
    // that fires while the progress dialog lets events through.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
                sawProgress = true;
                p->cancel();
            }
    });
    timer.start(0);
    QVERIFY(OpenDetailView(d.Inputs(dmNormal)) == nullptr);
    // Shows that the null result followed a cancel and not a load that failed before any dialog
    // was shown.
    QVERIFY(sawProgress);
    // A timer still running would cancel the second opening too.
    timer.stop();
    // Without cancelling, the same file opens.
    TDetailF* w = OpenDetailView(d.Inputs(dmNormal));
    QVERIFY(w);
    QCOMPARE(StretchTexts(*w), QStringList{"word"});
    // The returned window belongs to the caller.
    delete w;
}

void TstDetailF::saveAsPlainAndRich() {
    DetailRun d("plain ab\nred\n", {"red"});
    QVERIFY(d.run.Run());
    TDetailF w(d.Inputs(dmNormal));
    QVERIFY(w.Prepare());
    const QString txt = QString::fromStdString(d.run.dir.File("out.txt"));
    const QString rtf = QString::fromStdString(d.run.dir.File("out.rtf"));
    // The same call writes both formats; only the file name differs.
    QVERIFY(w.SaveTo(txt));
    QVERIFY(w.SaveTo(rtf));
    QFile t(txt), r(rtf);
    QVERIFY(t.open(QIODevice::ReadOnly) && r.open(QIODevice::ReadOnly));
    // The source has bare LF breaks, but the saved text has the CR LF of the shown one.
    QCOMPARE(t.readAll(), QByteArray("plain ab\r\nred\r\n"));
    const QByteArray rich = r.readAll();
    QVERIFY(rich.startsWith("{\\rtf1"));
    // "red" is just the searched word. The match is written with colour 2, bold and underline, as
    // in the editor.
    QVERIFY2(rich.contains("{\\cf2\\b\\ul red}"), rich.constData());  // style 1: green
    QVERIFY(rich.contains("\\red0\\green128\\blue0;"));
}

void TstDetailF::shellOpenAsksForWarnedNames() {
    // The upper-case extension has to match the pattern "*.exe", so the comparison must ignore
    // case.
    DetailRun d("run me\n", {"run"}, "tool.EXE");
    QVERIFY(d.run.Run());
    TDetailF w(d.Inputs(dmNormal));
    QVERIFY(w.Prepare());
    QStringList opened;
    // Takes the place of the real opening, so the test starts no program and only collects the
    // paths.
    w.OpenWithDesktop = [&](const QString& p) { opened << p; };
    w.ShellOpenClick();
    QCOMPARE(d.messages.questions.size(), 1);
    QCOMPARE(d.messages.questions[0],
             QStringLiteral("Are you sure open the file \"%1\" ?")
                 .arg(QString::fromStdString(d.run.dir.File("tree/tool.EXE"))));
    // The recorder answers No by default, and a refused question must open nothing.
    QVERIFY(opened.isEmpty());
    d.messages.answer = TUserMessages::Yes;
    w.ShellOpenClick();
    QCOMPARE(opened.size(), 1);

    DetailRun plain("run me\n", {"run"}, "notes.txt");
    QVERIFY(plain.run.Run());
    TDetailF w2(plain.Inputs(dmNormal));
    QVERIFY(w2.Prepare());
    w2.OpenWithDesktop = [&](const QString& p) { opened << p; };
    w2.ShellOpenClick();
    QCOMPARE(plain.messages.questions.size(), 0);
    // The list is shared with the first view, so the 2 is its one confirmed opening plus this one,
    // made without a question.
    QCOMPARE(opened.size(), 2);
}

QTEST_MAIN(TstDetailF)
#include "tst_DetailF.moc"
