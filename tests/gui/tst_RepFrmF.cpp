// The project window driven through its real widgets, with a recording fake of the
// main window's services and a plain-text matcher for the check.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <deque>

#include "TempDir.h"
#include "model/AppDefRec.h"
#include "project/DialogFilters.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "text/Encoding.h"
#include "text/QtText.h"

namespace {

// Q turns the program's strings into QString for comparing and for readable failure output. P goes
// the other way, for values handed to the window or stored in its records.
QString Q(PStringView text) { return ToQString(text); }
PString P(const QString& text) { return FromQString(text); }

// Source entry lines of the fake: "dir;dest;include;exclude;kind;subdirs;" unescaped.
PString EntryLine(const QString& dir, const QString& include, const QString& exclude = {},
                  char kind = 'D', char subDirs = 'Y', const QString& dest = {}) {
    // The parameters are not in the order of the fields: dest comes last in the call but second in
    // the line, so most tests can leave it out. EntryLine("/b/", "one.txt", {}, 'F', 'N', "/out/")
    // gives "/b/;/out/;one.txt;;F;N;". Values are joined as they are, so a semicolon inside one
    // would shift all the fields after it.
    return P(dir + ';' + dest + ';' + include + ';' + exclude + ';' + QChar::fromLatin1(kind) +
             ';' + QChar::fromLatin1(subDirs) + ';');
}

// Stands in for every dialog the window can open. A test fills the queues and callbacks before it
// triggers a command and reads the recorded texts and paths afterwards, so no modal dialog ever
// waits for a user. The window gets a reference to this object and does not own it, so the fake
// has to stay alive as long as the window uses it.
class FakeServices : public TProjectWindowServices {
public:
    // Messages pile up in call order and are never cleared here. A test that provokes several of
    // them has to compare the whole list, its size or its last entry.
    QStringList infos, errors, questions;
    std::deque<int> answers;          // AskUser answers in order; Yes when none left
    std::deque<TWordObj> wordsToAdd;  // AddWord confirms with the next one
    // Returning false stands for a cancelled editor, which is the default. A test that wants an
    // edit to be confirmed installs a callback that changes the item and returns true.
    std::function<bool(TWordObj&)> editWord = [](TWordObj&) { return false; };
    std::deque<PString> sourceLines;  // AddFileSource confirms with the next one
    std::function<bool(TSrcFileSelRec&)> editSource = [](TSrcFileSelRec&) { return false; };
    bool importConfirms = true;
    QStringList importedPaths;
    PString importDestination;
    PString selectDirResult;
    PString hexText;
    bool hexConfirms = false;
    int fileFormatCalls = 0;
    // The hand-over buffer between the source dialogs and the window. AddFileSource and
    // ImportFileSources fill it, and the window reads it through SourceEntries, which returns a
    // reference so that the window can also empty it.
    std::vector<PString> entries;

    // An empty queue acts as a cancelled dialog and leaves the item as it was. Each confirmed call
    // uses up one queued item, so three Add commands need three entries.
    bool AddWord(int, TWordObj& item) override {
        if (wordsToAdd.empty()) return false;
        item = wordsToAdd.front();
        wordsToAdd.pop_front();
        return true;
    }
    bool EditWord(int, TWordObj& item) override { return editWord(item); }
    bool EditHexData(PString& text) override {
        if (hexConfirms) text = hexText;
        return hexConfirms;
    }
    // Confirms with a fixed result: CSV field 3 with a comma as separator. The two unnamed
    // references are left untouched. The call counter lets a test tell an editor that was never
    // opened from one that changed nothing.
    bool EditFileFormat(int32_t& kind, int32_t& v1, PString& sep, int32_t&, int32_t& v2,
                        int32_t&) override {
        ++fileFormatCalls;
        kind = scCsvField;
        v1 = 3;
        v2 = 0;
        sep = PL(",");
        return true;
    }
    bool AddFileSource(const PString&, int) override {
        // Cleared before the cancel test, so that a cancelled dialog leaves no lines of an earlier
        // call for the window to take in.
        entries.clear();
        if (sourceLines.empty()) return false;
        entries.push_back(sourceLines.front());
        sourceLines.pop_front();
        return true;
    }
    bool EditFileSource(const PString&, int, TSrcFileSelRec& source) override {
        return editSource(source);
    }
    bool ImportFileSources(const QStringList& paths, int, const PString& dest) override {
        entries.clear();
        // The paths and the destination are recorded before the cancel test, so a test can check
        // what was offered even when the import is refused. The destination is only recorded and
        // does not go into the entry lines.
        importedPaths = paths;
        importDestination = dest;
        if (!importConfirms) return false;
        for (const QString& path : paths) {
            // The path is cut after its last slash: "/not/there/x.txt" becomes folder
            // "/not/there/" and include mask "x.txt". Every path is entered as a single file
            // without sub folders.
            const int slash = path.lastIndexOf('/');
            entries.push_back(EntryLine(path.left(slash + 1), path.mid(slash + 1), {}, 'F', 'N'));
        }
        return true;
    }
    PString SelectDir(const PString&) override { return selectDirResult; }
    // The first argument is ignored, so a test sees only the text of a question. Answers are used
    // up in order, and one left over would go to the next question, whatever that is about.
    int AskUser(int, const QString& message) override {
        questions << message;
        if (answers.empty()) return anYes;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowInfo(const QString& message) override { infos << message; }
    void ShowError(const QString& message) override { errors << message; }
    std::vector<PString>& SourceEntries() override { return entries; }
    TSrcFileSelRec DecodeSourceEntry(PStringView line) override {
        // The reverse of EntryLine. value() yields an empty string for a missing field, so a short
        // line still decodes. A kind other than "F" counts as a folder and a sub folder mark other
        // than "Y" counts as no.
        const QStringList f = Q(line).split(';');
        TSrcFileSelRec rec;
        rec.SourceDir = P(f.value(0));
        rec.DestDir = P(f.value(1));
        rec.IncludeMask = P(f.value(2));
        rec.ExcludeMask = P(f.value(3));
        rec.SourceKind = f.value(4) == QStringLiteral("F") ? 'F' : 'D';
        rec.SubDirs = f.value(5) == QStringLiteral("Y") ? 'Y' : 'N';
        return rec;
    }
};

// Plain substring search with the item's case flag: enough to tell faulty rows apart.
bool PlainMatcher(const TWordObj& pattern, PStringView text) {
    // The RegularExpression flag is not looked at, although Item sets it, so a dot in a pattern
    // stands only for itself. The case flag is read from the pattern that the window passes in,
    // not from the item being searched.
    QString needle = Q(pattern.SearchText);
    return Q(text).contains(needle,
                            pattern.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// The replace text starts out equal to the search text and the regular expression flag is on, so a
// grid row made from this item shows the word in both text columns and "Y" in the last one. Tests
// that need other values change the returned copy.
TWordObj Item(const char* text, bool caseSensitive = false) {
    TWordObj item;
    item.SearchText = FromAscii(text);
    item.ReplaceText = item.SearchText;
    item.CaseSensitive = caseSensitive;
    item.RegularExpression = true;
    return item;
}

// The lookup goes by object name and widget type through all levels of children, so renaming a
// widget or changing its class breaks the tests that use it. A missing child ends the whole test
// program through qFatal, which is why callers use the result without a null test.
template <typename T>
T* Child(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("missing child %s", name);
    return child;
}

// A cell without an item and a cell with an empty text both read as an empty string, so comparing
// with QString() accepts either.
QString Cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

QStringList HeaderTitles(const QTableWidget* grid) {
    QStringList titles;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem* item = grid->horizontalHeaderItem(c);
        titles << (item ? item->text() : QString());
    }
    return titles;
}

// Positions in the returned list are not page indexes, because hidden pages are left out. In multi
// search the first name returned belongs to page 1, as page 0 is hidden.
QStringList VisiblePages(TRepFrmF& window) {
    QStringList pages;
    for (int i = 0; i < window.Pages()->count(); ++i)
        if (window.Pages()->isTabVisible(i)) pages << window.Pages()->tabText(i);
    return pages;
}

// The caller takes over the object. Drop keeps it in a unique_ptr, while the paste tests give it
// to QClipboard::setMimeData, which becomes its owner.
QMimeData* UrlMime(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
}

// Plays a drag as the two events a widget gets: enter, which it must accept, then the drop. Both
// events only point to the mime data, so it has to outlive them. A failed QVERIFY returns from
// this helper alone, so the drop is not sent, while the calling test runs on, marked as failed.
void Drop(QWidget* target, const QStringList& paths) {
    std::unique_ptr<QMimeData> mime(UrlMime(paths));
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

}  // namespace

// Each test opens a window in one of four modes (1 single search, 2 single replace, 3 multi
// search, 4 multi replace), scripts the fake, then works through named child widgets, actions or
// direct calls. Results are read from the grids, from the window's word and source lists and from
// the fake's records. The tests share the program-wide options in AppDef(), so one that changes an
// option has to put it back.
class TestRepFrmF : public QObject {
    Q_OBJECT

private:
    // Declared before the window because members are destroyed in reverse order: at the end of the
    // test object the window goes first, and its reference to the services stays valid until then.
    std::unique_ptr<FakeServices> services_;
    std::unique_ptr<TRepFrmF> window_;

    // The window keeps a reference to the new fake and gets PlainMatcher as the search used by the
    // check. A second call in one test begins with empty records and default answers, and it ends
    // the life of the window returned before, so references and child pointers taken from that one
    // must not be used again.
    TRepFrmF& Open(int mode) {
        services_ = std::make_unique<FakeServices>();
        window_ = std::make_unique<TRepFrmF>(mode, *services_, PlainMatcher);
        return *window_;
    }
    // Puts the items straight into the word list without the AddWord dialog. The grid does not
    // learn of that by itself, so ShowProject has to follow before a test looks at rows or selects
    // them.
    void AddWords(std::initializer_list<TWordObj> items) {
        for (const TWordObj& item : items)
            QVERIFY(window_->Words().Add(item, window_->ProjectMode()));
        window_->ShowProject();
    }
    // All lines are queued before the first AddSource, and each call takes one from the front, so
    // "/src0/" becomes source 0, "/src1/" source 1 and so on. A count of 0 leaves the list empty,
    // which one row of the message test relies on.
    void AddSources(int count) {
        for (int i = 0; i < count; ++i)
            services_->sourceLines.push_back(
                EntryLine(QStringLiteral("/src%1/").arg(i), QStringLiteral("*.txt")));
        for (int i = 0; i < count; ++i) window_->AddSource();
    }

private Q_SLOTS:
    // Runs once before the first test, so these values are the starting point of every window
    // opened later. The destination and the case flag appear again as expected defaults on the
    // pages. The save question is off, so that closing a window in an unrelated test asks nothing.
    void initTestCase() {
        AppDef() = DefaultAppDefRec();
        AppDef().DestDir = PL("/dest/default/");
        AppDef().CaseSensChk = true;
        AppDef().OnExitAskSaveChk = false;
    }
    void cleanup() {
        // The window is destroyed before the fake it refers to. This runs after each test,
        // including one that stopped at a failed check.
        window_.reset();
        services_.reset();
    }

    void pagesPerMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<QString>("next4");
        QTest::addColumn<QString>("checkHead");
        QTest::addColumn<QStringList>("wordColumns");
        QTest::addColumn<int>("sourceColumns");
        const QStringList searchWords = {QString(), "Search Text", "Case Sensitive",
                                         "Regular Expressions"};
        const QStringList replaceWords = {QString(),      "Search Text",    "Sub Match Text",
                                          "Replace Text", "Case Sensitive", "Regular Expressions"};
        // In this table pages holds the visible tab names and firstPage the real index. The source
        // list has 8 columns when searching. Replacing adds the destination as a ninth, and the
        // word list then gains the sub match and replace columns.
        QTest::addRow("single search")
            << 1 << QStringList{"Single Search", "File List", "Report"} << 0 << "Show Report"
            << "  Check search operation" << searchWords << 8;
        QTest::addRow("single replace")
            << 2 << QStringList{"Single Search", "File List", "Change", "Report"} << 0 << "Next"
            << "  Check replace operation" << replaceWords << 9;
        QTest::addRow("multi search")
            << 3
            << QStringList{"   File Selection List", "Words", "Controls", "File List", "Report"}
            << 1 << "Show Report"
            << "  Check search operation" << searchWords << 8;
        QTest::addRow("multi replace") << 4 << QStringList{"   File Selection List",
                                                           "Words",
                                                           "Controls",
                                                           "File List",
                                                           "Change",
                                                           "Report"}
                                       << 1 << "Next"
                                       << "  Check replace operation" << replaceWords << 9;
    }
    void pagesPerMode() {
        QFETCH(int, mode);
        QFETCH(QStringList, pages);
        QFETCH(int, firstPage);
        QFETCH(QString, next4);
        QFETCH(QString, checkHead);
        QFETCH(QStringList, wordColumns);
        QFETCH(int, sourceColumns);
        TRepFrmF& w = Open(mode);
        QCOMPARE(VisiblePages(w), pages);
        QCOMPARE(w.Pages()->currentIndex(), firstPage);
        QCOMPARE(Child<QPushButton>(w, "Next4Btn")->text(), next4);
        QCOMPARE(Child<QLabel>(w, "CheckHeadL")->text(), checkHead);
        QCOMPARE(HeaderTitles(Child<QTableWidget>(w, "WordGrid")), wordColumns);
        auto* selList = Child<QTableWidget>(w, "SelList1");
        QCOMPARE(selList->columnCount(), sourceColumns);
        // A list without entries still shows one blank row, so a row count of 1 does not mean that
        // there is one source.
        QCOMPARE(selList->rowCount(), 1);
        QCOMPARE(selList->columnWidth(3), 130);
        const bool replace = mode == 2 || mode == 4;
        // isHidden is used instead of isVisible because this window is never shown: isVisible
        // would be false for all the children, while isHidden tells which ones were hidden on
        // purpose.
        QCOMPARE(!Child<QPushButton>(w, "Degistir")->isHidden(), replace);
        // "View Diff" needs a diff window to open; this window was given none.
        QCOMPARE(w.Action("ViewDiffAct")->isEnabled(), false);
        // The only panel here that needs both conditions, a multi mode and replacing. The single
        // replace page has its own destination box, checked below for modes 2 and 4.
        QCOMPARE(!Child<QGroupBox>(w, "ProjectDestDirPan")->isHidden(), mode == 4);
        QCOMPARE(!Child<QLineEdit>(w, "SubMatchE")->isHidden(), replace);
        QCOMPARE(!Child<QLineEdit>(w, "SingleNewE")->isHidden(), replace);
        QCOMPARE(!Child<QLineEdit>(w, "SingleDestinationE")->isHidden(), replace);
        QCOMPARE(!Child<QLabel>(w, "SysVarL3")->isHidden(), replace);
        QCOMPARE(!Child<QLabel>(w, "HexLbl2")->isHidden(), replace);
        QCOMPARE(Child<QFrame>(w, "SingleFilePan")->height(), replace ? 116 : 70);
        QCOMPARE(Child<QFrame>(w, "SingleWordPan")->height(), replace ? 281 : 171);
    }

    // "Use regular expressions by default" off: the single page's box starts clear and
    // can be changed (it was always checked and disabled).
    void singleRegexFollowsTheOption() {
        // The option has to be set before Open, because the box takes its starting state while the
        // window is being built.
        AppDef().RegExUseChk = false;
        TRepFrmF& w = Open(pmSingleSearch);
        auto* regex = Child<QCheckBox>(w, "SingleRegExChk");
        // Put back before the checks. A failing QVERIFY leaves the function at once, and the
        // changed option would then reach the tests that follow.
        AppDef().RegExUseChk = true;
        QVERIFY(!regex->isChecked());
        QVERIFY(regex->isEnabled());
    }

    // "Any File (*.*)" hid every file without an extension (the dialogs: tst_ProjectRun).
    void saveDialogsOfferAnyFile() {
        // The input is a flat list of name and pattern pairs separated by bars. "CSV Files|*.csv"
        // becomes "CSV Files (*.csv)", and the pattern "*.*" turns into "*", which in Qt also
        // matches names without a dot.
        QCOMPARE(DialogFilters("CSV Files|*.csv|Text Files|*.txt|Any File|*.*"),
                 (QStringList{"CSV Files (*.csv)", "Text Files (*.txt)", "Any File (*)"}));
    }

    // Some of these defaults come from initTestCase: the checked case box and "/dest/default/" in
    // both destination boxes. Changing the options there means changing the expectations here.
    void captionsAndDefaults() {
        TRepFrmF& w = Open(1);
        QCOMPARE(Child<QLabel>(w, "FileSelPgLbl")->text(), QString("File Selection List"));
        QCOMPARE(Child<QLabel>(w, "WordsSayfaLbl")->text(), QString("Words"));
        QCOMPARE(Child<QLabel>(w, "onmatchedlbl")->text(), QString(" on matched"));
        QCOMPARE(Child<QLabel>(w, "CheckResultLbl")->text(), QString("  Check Result"));
        QVERIFY(Child<QLabel>(w, "ControlPgNotLbl")
                    ->text()
                    .startsWith("  Notice: This page is used to find faulty records."));
        auto* onMatching = Child<QComboBox>(w, "SingleOnMatching");
        QCOMPARE(onMatching->count(), 4);
        QCOMPARE(onMatching->itemText(3),
                 QString("Search within one file only once. Stop searching when found"));
        QCOMPARE(onMatching->currentIndex(), 0);
        auto* regex = Child<QCheckBox>(w, "SingleRegExChk");
        QVERIFY(regex->isChecked());
        QVERIFY(regex->isEnabled());
        QVERIFY(Child<QCheckBox>(w, "SingleCaseChk")->isChecked());
        QVERIFY(!Child<QCheckBox>(w, "SingleKeepCase")->isChecked());
        QCOMPARE(Child<QLineEdit>(w, "ProjectDestE1")->text(), QString("/dest/default/"));
        QCOMPARE(Child<QLineEdit>(w, "SingleDestinationE")->text(), QString("/dest/default/"));
        // The four columns are two pairs: number and text of the item that is contained, then
        // number and text of the item that contains it.
        QCOMPARE(HeaderTitles(Child<QTableWidget>(w, "WrongRowsGrid")),
                 (QStringList{"Line No", "Search Text", "Line No", "Search Text"}));
        QCOMPARE(HeaderTitles(Child<QTableWidget>(w, "SelList1")),
                 (QStringList{"ID", "", "", "Source", "Inc.File Ptr", "Exc.File Ptr", "F/D",
                              "Sub Dirs"}));
        // Uses findChild directly instead of Child, so a missing button fails only this test and
        // is named in the message.
        for (const char* name : {"OpenBtn", "SaveBtn", "SaveAsBtn", "PrcViewBtn", "CloseBtnT"})
            QVERIFY2(w.findChild<QWidget*>(name), name);
        // Filling the boxes with defaults must not count as a change, or every new window would
        // ask to be saved.
        QVERIFY(!w.ProjectChanged());
    }

    void shortcuts_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::addRow("open") << "OpenAct" << QKeySequence("Ctrl+O");
        QTest::addRow("save") << "SaveAct" << QKeySequence("Ctrl+S");
        QTest::addRow("save as") << "SaveAsAct" << QKeySequence("Shift+Ctrl+S");
        QTest::addRow("viewer") << "ShwPrcViewAct" << QKeySequence("F6");
        QTest::addRow("close") << "CloseAct" << QKeySequence("Esc");
        QTest::addRow("search") << "SearchAct" << QKeySequence("F3");
        QTest::addRow("replace") << "StartRepAct" << QKeySequence("F4");
        QTest::addRow("check") << "CheckBtn" << QKeySequence("Ctrl+F2");
        QTest::addRow("add") << "AddAct" << QKeySequence("Ctrl+Ins");
        QTest::addRow("edit") << "EditAct" << QKeySequence("F2");
        QTest::addRow("delete") << "DeleteAct" << QKeySequence("Ctrl+Del");
        QTest::addRow("next") << "NextAct" << QKeySequence("F8");
        // An empty sequence: the action for going back has no key and is reached only through
        // buttons or code.
        QTest::addRow("back") << "BackAck" << QKeySequence();
    }
    void shortcuts() {
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        // The window is still on its first page here, the file selection. That matters for Ctrl+S
        // and Ctrl+Del, which move to other actions on some pages.
        TRepFrmF& w = Open(3);
        QVERIFY(w.Action(action));
        QCOMPARE(w.Action(action)->shortcut(), key);
    }

    // Ctrl+S and Ctrl+Delete go to the report and result actions on their own pages.
    void sharedShortcutsFollowThePage() {
        TRepFrmF& w = Open(4);
        // Qt treats a key that two enabled actions share as ambiguous and triggers neither of
        // them. So whenever one action receives the key, the other has to give it up, and the test
        // checks both sides after each page change.
        const QKeySequence ctrlS("Ctrl+S"), ctrlDel("Ctrl+Del");
        w.Pages()->setCurrentIndex(TRepFrmF::pgReport);
        QCOMPARE(w.Action("SaveReportAct")->shortcut(), ctrlS);
        QVERIFY(w.Action("SaveAct")->shortcut().isEmpty());
        QCOMPARE(w.Action("DeleteAct")->shortcut(), ctrlDel);
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileList);
        QCOMPARE(w.Action("RemoveAct")->shortcut(), ctrlDel);
        QVERIFY(w.Action("DeleteAct")->shortcut().isEmpty());
        // Ctrl+S belongs to the report action only on the report page. Leaving that page has to
        // give it back to saving the project.
        QCOMPARE(w.Action("SaveAct")->shortcut(), ctrlS);
        w.Pages()->setCurrentIndex(TRepFrmF::pgWords);
        QCOMPARE(w.Action("DeleteAct")->shortcut(), ctrlDel);
        QVERIFY(w.Action("RemoveAct")->shortcut().isEmpty());
    }

    // Run, save and result actions stay disabled until their owners hook them up.
    void hookedActions() {
        TRepFrmF& w = Open(3);
        for (const char* name : {"SearchAct", "SaveAct", "SaveAsAct", "OpenAct", "StartRepAct"})
            QVERIFY2(!w.Action(name)->isEnabled(), name);
        QVERIFY(!Child<QPushButton>(w, "SearchBtn")->isEnabled());
        int searches = 0;
        // Only the search hook is supplied, and the others stay empty. The button becomes usable
        // together with its action, and one click must call the hook exactly once.
        w.SetHooks({.StartSearch = [&] { ++searches; }});
        QVERIFY(w.Action("SearchAct")->isEnabled());
        Child<QPushButton>(w, "SearchBtn")->click();
        QCOMPARE(searches, 1);
    }

    // F3 was the only way to start on the Single Search and Words pages.
    void startSearchOnEveryPage_data() {
        QTest::addColumn<int>("mode");
        for (int mode = 1; mode <= 4; ++mode) QTest::addRow("mode %d", mode) << mode;
    }
    void startSearchOnEveryPage() {
        QFETCH(int, mode);
        TRepFrmF& w = Open(mode);
        int searches = 0;
        w.SetHooks({.StartSearch = [&] { ++searches; }});
        w.show();
        // isVisible is true only when the window and all parents are shown, so the button test
        // below needs a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* button = Child<QToolButton>(w, "SearchBtnT");
        QVERIFY(button->toolTip().contains("F3"));
        QVERIFY(Child<QPushButton>(w, "SearchBtn")->toolTip().contains("F3"));
        for (int page = 0; page < w.Pages()->count(); ++page) {
            // Hidden pages are skipped because a user cannot get to them. The loop covers the
            // pages of each mode, with the mode supplied by the data table.
            if (!w.Pages()->isTabVisible(page)) continue;
            w.Pages()->setCurrentIndex(page);
            QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(QString::number(page)));
        }
        button->click();
        QCOMPARE(searches, 1);
    }

    void addEditDeleteSources() {
        TRepFrmF& w = Open(4);
        auto* grid = Child<QTableWidget>(w, "SelList1");
        // Two different kinds are queued: a folder with masks and sub folders, and a single file.
        // The rows below show the kind as D or F and the sub folder mark as Y or N.
        services_->sourceLines = {EntryLine("/a/", "*.txt", "*.bak", 'D', 'Y', "/out/"),
                                  EntryLine("/b/", "one.txt", {}, 'F', 'N', "/out/")};
        w.AddSource();
        w.AddSource();
        QVERIFY(w.ProjectChanged());
        QCOMPARE(w.Sources().Count(), 2);
        QCOMPARE(grid->rowCount(), 2);
        const QStringList row0 = {"1", "", "", "/a/", "*.txt", "*.bak", "D", "Y", "/out/"};
        for (int c = 0; c < row0.size(); ++c) QCOMPARE(Cell(grid, 0, c), row0[c]);
        QCOMPARE(Cell(grid, 1, 0), QString("2"));
        QCOMPARE(Cell(grid, 1, 6), QString("F"));

        // A click on the edit picture edits that source in place.
        services_->editSource = [](TSrcFileSelRec& s) {
            s.IncludeMask = PL("*.htm");
            return true;
        };
        w.SetProjectChanged(false);
        // The signal is emitted directly, with row and column, in place of a mouse click on a
        // small picture. Column 1 is the edit picture and column 2 the delete picture, and both
        // cells have no text.
        Q_EMIT grid->cellClicked(1, 1);
        QCOMPARE(Q(w.Sources()[1].IncludeMask), QString("*.htm"));
        QCOMPARE(Cell(grid, 1, 4), QString("*.htm"));
        QVERIFY(w.ProjectChanged());

        // A click on the delete picture asks; No keeps, Yes removes and renumbers.
        services_->answers = {TProjectWindowServices::anNo, TProjectWindowServices::anYes};
        Q_EMIT grid->cellClicked(0, 2);
        QCOMPARE(w.Sources().Count(), 2);
        // The second click takes the queued Yes. Source "/b/" moves from row 1 to row 0, and its
        // number changes from 2 to 1, because numbers follow the position and are not kept with
        // the source.
        Q_EMIT grid->cellClicked(0, 2);
        QCOMPARE(services_->questions,
                 QStringList(2, QStringLiteral("Are you sure want to delete?")));
        QCOMPARE(w.Sources().Count(), 1);
        QCOMPARE(Cell(grid, 0, 0), QString("1"));
        QCOMPARE(Cell(grid, 0, 3), QString("/b/"));

        // Deleting the only source leaves one empty row.
        grid->setCurrentCell(0, 3);
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileSelection);
        // DeleteAct works on the list of the current page, so the page and the current row are set
        // first. Both queued answers are used up by now, and the fake falls back to Yes.
        w.Action("DeleteAct")->trigger();
        QCOMPARE(w.Sources().Count(), 0);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(Cell(grid, 0, 0), QString());
        QCOMPARE(Cell(grid, 0, 3), QString());
    }

    // Covers every way to point at no source: no row (-1), an empty list, and a blank row behind
    // the last source (row 1 with one source). Deleting tells the three apart with different
    // messages, while editing uses one text for both cases tried here.
    void sourceCommandMessages_data() {
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("message");
        QTest::addRow("delete without row") << 1 << -1 << false << "A row should be selected";
        QTest::addRow("delete from empty list")
            << 0 << 0 << false << "File selection list is empty.";
        QTest::addRow("delete past the list") << 1 << 1 << false << "Please select a source item.";
        QTest::addRow("edit past the list") << 1 << 1 << true << "Please select a source item.";
        QTest::addRow("edit without row") << 1 << -1 << true << "Please select a source item.";
    }
    void sourceCommandMessages() {
        QFETCH(int, sources);
        QFETCH(int, row);
        QFETCH(bool, edit);
        QFETCH(QString, message);
        TRepFrmF& w = Open(3);
        AddSources(sources);
        auto* grid = Child<QTableWidget>(w, "SelList1");
        // Adds a row that has no source behind it, so that row 1 exists in the grid although the
        // list holds one entry.
        grid->setRowCount(2);
        w.SetProjectChanged(false);
        if (edit)
            w.EditSource(row);
        else
            w.DeleteSource(row);
        // Exactly one message and no question: the command has to stop before it asks, and the
        // list and the changed flag stay as they were.
        QCOMPARE(services_->infos, QStringList{message});
        QVERIFY(services_->questions.isEmpty());
        QCOMPARE(w.Sources().Count(), sources);
        QVERIFY(!w.ProjectChanged());
    }

    // Edit on an empty list acts as Add.
    void editWithoutSourcesAdds() {
        TRepFrmF& w = Open(3);
        // The line is queued for the add dialog. The edit callback keeps its default of false, so
        // a source in the list afterwards can only have come through adding.
        services_->sourceLines = {EntryLine("/x/", "*.c")};
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileSelection);
        w.Action("EditAct")->trigger();
        QCOMPARE(w.Sources().Count(), 1);
        QCOMPARE(Q(w.Sources()[0].SourceDir), QString("/x/"));
    }

    void importUpdatesSameFolderAndPattern() {
        TRepFrmF& w = Open(3);
        // The first and the third line share folder "/a/" and pattern "*.txt". The third one
        // therefore does not add a source but overwrites source 0: its exclude mask becomes
        // "*.old" and its sub folder mark goes from N to Y. Two sources remain out of three lines.
        services_->entries = {EntryLine("/a/", "*.txt", "", 'D', 'N'), EntryLine("/a/", "*.htm"),
                              EntryLine("/a/", "*.txt", "*.old", 'D', 'Y')};
        w.ImportSourceEntries();
        QCOMPARE(w.Sources().Count(), 2);
        QCOMPARE(Q(w.Sources()[0].ExcludeMask), QString("*.old"));
        QCOMPARE(w.Sources()[0].SubDirs, 'Y');
        // The window empties the shared buffer once it has taken the lines, so they cannot be
        // imported a second time by the next command.
        QVERIFY(services_->entries.empty());
        // Pattern comparison is exact: another case is another source.
        services_->entries = {EntryLine("/a/", "*.TXT")};
        w.ImportSourceEntries();
        QCOMPARE(w.Sources().Count(), 3);
        // Lines handed over directly go the same way.
        w.TakeSourceEntries({Q(EntryLine("/a/", "*.htm", "*.x")), Q(EntryLine("/b/", "*"))});
        // "/a/" with "*.htm" is known already and only gets a new exclude mask at index 1. "/b/"
        // is new, so 3 sources become 4.
        QCOMPARE(w.Sources().Count(), 4);
        QCOMPARE(Q(w.Sources()[1].ExcludeMask), QString("*.x"));
    }

    void moveRows() {
        TRepFrmF& w = Open(3);
        AddSources(3);
        auto* grid = Child<QTableWidget>(w, "SelList1");
        w.SetProjectChanged(false);
        // The same as dragging the first row header to the third place. The sources go from 0, 1,
        // 2 to 1, 2, 0, and the grid is numbered anew.
        grid->verticalHeader()->moveSection(0, 2);
        QCOMPARE(Q(w.Sources()[2].SourceDir), QString("/src0/"));
        QCOMPARE(Q(w.Sources()[0].SourceDir), QString("/src1/"));
        QCOMPARE(Cell(grid, 2, 0), QString("3"));
        QCOMPARE(Cell(grid, 2, 3), QString("/src0/"));
        // The header's own order is put back to normal after the move, since the list itself has
        // been reordered. Row numbers in the grid then still equal indexes in the list, which
        // editing and deleting by row depend on.
        QCOMPARE(grid->verticalHeader()->visualIndex(0), 0);
        QVERIFY(w.ProjectChanged());

        AddWords({Item("a"), Item("b"), Item("c")});
        auto* words = Child<QTableWidget>(w, "WordGrid");
        // The opposite direction, from last to first: a, b, c becomes c, a, b.
        words->verticalHeader()->moveSection(2, 0);
        QCOMPARE(Q(w.Words()[0].SearchText), QString("c"));
        QCOMPARE(Cell(words, 0, 0), QString("1"));
        QCOMPARE(Cell(words, 0, 1), QString("c"));
        QCOMPARE(Cell(words, 2, 1), QString("b"));
    }

    void addEditDeleteWords() {
        TRepFrmF& w = Open(4);
        w.Pages()->setCurrentIndex(TRepFrmF::pgWords);
        auto* grid = Child<QTableWidget>(w, "WordGrid");
        TWordObj first = Item("abc", true);
        first.SubMatchText = PL("b");
        first.ReplaceText = PL("x");
        services_->wordsToAdd = {first, Item("def"), Item("ghi")};
        for (int i = 0; i < 3; ++i) w.Action("AddAct")->trigger();
        QCOMPARE(w.Words().Count(), 3);
        QVERIFY(w.ProjectChanged());
        // In order: number, search text, sub match text, replace text, case sensitive, regular
        // expression.
        const QStringList row0 = {"1", "abc", "b", "x", "Y", "Y"};
        for (int c = 0; c < row0.size(); ++c) QCOMPARE(Cell(grid, 0, c), row0[c]);
        QCOMPARE(Cell(grid, 1, 4), QString("N"));

        // An editor that is cancelled changes nothing; a confirmed one rewrites the row.
        grid->setCurrentCell(1, 1);
        // The default callback returns false, so this first edit is the cancelled one.
        w.Action("EditAct")->trigger();
        QCOMPARE(Q(w.Words()[1].SearchText), QString("def"));
        w.SetProjectChanged(false);
        services_->editWord = [](TWordObj& item) {
            item.SearchText = PL("DEF2");
            return true;
        };
        w.Action("EditAct")->trigger();
        QCOMPARE(Q(w.Words()[1].SearchText), QString("DEF2"));
        QCOMPARE(Cell(grid, 1, 1), QString("DEF2"));
        QVERIFY(w.ProjectChanged());  // edited items must not be lost on close
        w.SetProjectChanged(false);

        // Several selected rows go at once, after one question.
        grid->clearSelection();
        // Rows 0 and 2 are chosen because they do not touch. Removing item 0 moves the others up,
        // so a deletion that went on with the old row numbers would hit the wrong item. Only the
        // middle one, "DEF2", may be left, and it becomes number 1.
        grid->selectionModel()->select(grid->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(grid->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.Action("DeleteAct")->trigger();
        QCOMPARE(services_->questions.size(), 1);
        QCOMPARE(w.Words().Count(), 1);
        QCOMPARE(Cell(grid, 0, 0), QString("1"));
        QCOMPARE(Cell(grid, 0, 1), QString("DEF2"));
        QVERIFY(w.ProjectChanged());

        // One row, answered Cancel, stays; Yes removes it and leaves one empty row.
        grid->clearSelection();
        grid->setCurrentCell(0, 1);
        services_->answers = {TProjectWindowServices::anCancel};
        w.DeleteWordItems();
        QCOMPARE(w.Words().Count(), 1);
        // The queued Cancel was used by the call before, so this one gets the fake's default Yes.
        w.DeleteWordItems();
        QCOMPARE(w.Words().Count(), 0);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(Cell(grid, 0, 1), QString());
    }

    // The page commands reach their actions from the keyboard while a grid has the focus.
    void pageCommandKeys() {
        TRepFrmF& w = Open(3);
        w.show();
        // Qt delivers shortcuts only to the active window, so the key presses below would be lost
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Pages()->setCurrentIndex(TRepFrmF::pgWords);
        auto* grid = Child<QTableWidget>(w, "WordGrid");
        grid->setFocus();
        services_->wordsToAdd = {Item("abc"), Item("xabcx")};
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(w.Words().Count(), 2);
        int edits = 0;
        // The comma expression counts the call and then returns false, so the test sees that the
        // editor was opened while the item stays unchanged.
        services_->editWord = [&](TWordObj&) { return ++edits, false; };
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        QCOMPARE(edits, 1);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.Words().Count(), 1);
        // Ctrl+F2 runs the check. The deletion took "abc" and left only "xabcx", so no pair
        // remains to be compared and the result is the plain completed message.
        QTest::keyClick(grid, Qt::Key_F2, Qt::ControlModifier);
        const QString checkResult = Child<QPlainTextEdit>(w, "ErrMsgBox")->toPlainText();
        QCOMPARE(checkResult, QString("Check Completed."));
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileSelection);
        services_->sourceLines = {EntryLine("/k/", "*.txt")};
        Child<QTableWidget>(w, "SelList1")->setFocus();
        QTest::keyClick(Child<QTableWidget>(w, "SelList1"), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(w.Sources().Count(), 1);
        // The key goes to the window and triggers the close action. QTRY_VERIFY keeps the event
        // loop running until the window has gone or the time is up.
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!w.isVisible());
    }

    // Ctrl+Insert that reaches a grid itself (the grid's "copy" key, or the keypad's Insert)
    // still adds: it was ignored while a grid had the focus.
    void addWhenAGridGetsTheKey() {
        TRepFrmF& w = Open(3);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Pages()->setCurrentIndex(TRepFrmF::pgWords);
        auto* grid = Child<QTableWidget>(w, "WordGrid");
        grid->setFocus();
        // Plays the two steps of a key that reaches the widget itself. The grid is first asked
        // whether it wants the key for itself and has to decline. Then the key press is sent
        // straight to it, past the shortcut handling, so the command can only be carried out by
        // code that listens to the grid.
        auto press = [](QWidget* target, Qt::KeyboardModifiers modifiers) {
            QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Insert, modifiers);
            override.setAccepted(false);  // as the shortcut map sends it
            QApplication::sendEvent(target, &override);
            QVERIFY(!override.isAccepted());  // the window's shortcut may take it
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Insert, modifiers);
            QApplication::sendEvent(target, &key);
            // The application keeps the modifiers of the last key event: all keys up.
            QTest::keyClick(target, Qt::Key_Shift);
        };
        services_->wordsToAdd = {Item("abc"), Item("def")};
        press(grid, Qt::ControlModifier);
        QCOMPARE(w.Words().Count(), 1);
        // The Insert key of the keypad carries an extra modifier, so a comparison with Ctrl alone
        // would not recognise it. The count rises by exactly one for each press, which also shows
        // that no press is handled twice.
        press(grid, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(w.Words().Count(), 2);
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileSelection);
        services_->sourceLines = {EntryLine("/k/", "*.txt")};
        auto* sources = Child<QTableWidget>(w, "SelList1");
        sources->setFocus();
        press(sources, Qt::ControlModifier);
        QCOMPARE(w.Sources().Count(), 1);
    }

    void wordCommandMessages() {
        TRepFrmF& w = Open(3);
        auto* grid = Child<QTableWidget>(w, "WordGrid");
        grid->setCurrentCell(0, 1);  // the empty row
        // Row 0 exists in the grid but has no item behind it. Both commands have to notice that
        // from the word list and not from the current row, and neither may go on to an editor or a
        // question.
        w.EditWordItem();
        w.DeleteWordItems();
        QCOMPARE(services_->infos, QStringList(2, QStringLiteral("Please select a word")));
        QVERIFY(services_->questions.isEmpty());
        // An empty item from the editor is not added.
        services_->wordsToAdd = {TWordObj{}};
        // The dialog confirms here, so the refusal comes from the word list side. The changed flag
        // has to stay clear, because nothing was added.
        w.AddWordItem();
        QCOMPARE(w.Words().Count(), 0);
        QVERIFY(!w.ProjectChanged());
    }

    // A pair is faulty when the text of an earlier item occurs in a later one: "abc" before
    // "xabcx" is reported, the reverse order is not. The flag secondCase makes the second item
    // case sensitive. "ABC" is then no longer found in "xabcx" although the first item ignores
    // case, so the flag of the later item decides.
    void check_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("secondCase");
        QTest::addColumn<QStringList>("rows");  // "j|textj|k|textk"
        QTest::addColumn<QString>("result");
        QTest::addRow("contained in a later item")
            << QStringList{"abc", "xabcx"} << false << QStringList{"0|abc|1|xabcx"}
            << "1 a faulty row is found";
        QTest::addRow("contained in an earlier item")
            << QStringList{"xabcx", "abc"} << false << QStringList{} << "Check Completed.";
        QTest::addRow("case-sensitive later item")
            << QStringList{"ABC", "xabcx"} << true << QStringList{} << "Check Completed.";
        QTest::addRow("case-insensitive later item")
            << QStringList{"ABC", "xabcx"} << false << QStringList{"0|ABC|1|xabcx"}
            << "1 a faulty row is found";
        // Three nested texts give three pairs, ordered by the earlier item and then by the later
        // one: a in ab, a in abc, ab in abc. The numbers count from 0, unlike those in the word
        // grid, which start at 1.
        QTest::addRow("several rows")
            << QStringList{"a", "ab", "abc"} << false
            << QStringList{"0|a|1|ab", "0|a|2|abc", "1|ab|2|abc"} << "3 faulty row's found";
    }
    void check() {
        QFETCH(QStringList, texts);
        QFETCH(bool, secondCase);
        QFETCH(QStringList, rows);
        QFETCH(QString, result);
        TRepFrmF& w = Open(3);
        for (int i = 0; i < texts.size(); ++i)
            w.Words().Add(Item(texts[i].toLatin1().constData(), i == 1 && secondCase), 3);
        w.ShowProject();
        auto* errBox = Child<QPlainTextEdit>(w, "ErrMsgBox");
        // Old text put there on purpose: the check has to replace it, not add to it.
        errBox->setPlainText("old");
        Child<QPushButton>(w, "KontrolBtn")->click();
        QCOMPARE(errBox->toPlainText(), result);
        auto* grid = Child<QTableWidget>(w, "WrongRowsGrid");
        // Like the other lists this grid keeps one blank row when it has nothing to show, which is
        // why the expected count never falls below 1.
        QCOMPARE(grid->rowCount(), std::max<int>(1, rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(QStringList(
                         {Cell(grid, r, 0), Cell(grid, r, 1), Cell(grid, r, 2), Cell(grid, r, 3)})
                         .join('|'),
                     rows[r]);
        if (rows.isEmpty()) QCOMPARE(Cell(grid, 0, 0), QString());
    }

    void checkWithoutItems() {
        TRepFrmF& w = Open(3);
        auto* errBox = Child<QPlainTextEdit>(w, "ErrMsgBox");
        // An empty word list is reported through the error service before the result box is
        // touched, so the result of an earlier check stays readable.
        errBox->setPlainText("kept");
        w.Action("CheckBtn")->trigger();
        QCOMPARE(services_->errors,
                 QStringList{"check operation Can not start. Because word list is empty."});
        QCOMPARE(errBox->toPlainText(), QString("kept"));
    }

    void checkRowJumpsToItem() {
        TRepFrmF& w = Open(3);
        // Gives two faulty pairs: row 0 is "a" in "xa" (items 0 and 2), row 1 is "b" in "xb"
        // (items 1 and 3). All four item numbers differ, so each jump below shows which cell it
        // used.
        AddWords({Item("a"), Item("b"), Item("xa"), Item("xb")});
        w.Pages()->setCurrentIndex(TRepFrmF::pgControls);
        w.KontrolBtnClick();
        auto* grid = Child<QTableWidget>(w, "WrongRowsGrid");
        auto* words = Child<QTableWidget>(w, "WordGrid");
        QCOMPARE(Cell(grid, 1, 0), QString("1"));  // b in xb
        QCOMPARE(Cell(grid, 1, 2), QString("3"));
        // A click on a number column selects that item without leaving the page.
        Q_EMIT grid->cellClicked(1, 0);
        // The number in the clicked cell is 1, so the word grid moves to its row 1 while the check
        // page stays in front.
        QCOMPARE(words->currentRow(), 1);
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgControls));
        // A double click on the right half jumps to the later item.
        Q_EMIT grid->cellDoubleClicked(1, 3);
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgWords));
        QCOMPARE(words->currentRow(), 3);
        QVERIFY(words->selectionModel()->isRowSelected(3, QModelIndex()));
        // The left half stands for the earlier item. Row 0 holds pair 0 and 2, so the jump goes to
        // row 0 of the word grid.
        Q_EMIT grid->cellDoubleClicked(0, 1);
        QCOMPARE(words->currentRow(), 0);
    }

    void nextAndBackInMultiSearch() {
        TRepFrmF& w = Open(3);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgFileSelection));
        // The step forward first tests what the current page must supply. With no sources it
        // reports the lack and stays. The same happens on the words page as long as there are no
        // words.
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(services_->errors, QStringList{"You must add source files to list."});
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgFileSelection));
        AddSources(1);
        // This button takes the same step as F8, so button and key are tried in turn along the
        // way.
        Child<QPushButton>(w, "BitBtn4")->click();
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgWords));
        QTest::keyClick(&w, Qt::Key_F8);
        // Only the last entry is compared, as the message about the missing sources is still in
        // the list.
        QCOMPARE(services_->errors.last(), QString("You must add words to list."));
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgWords));
        AddWords({Item("a")});
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgControls));
        QTest::keyClick(&w, Qt::Key_F8);  // nothing on the check page
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgControls));
        // Set by hand because F8 does not lead on from the check page. From here the next visible
        // page is the report, since the change page is hidden when only searching.
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileList);
        Child<QPushButton>(w, "Next4Btn")->click();
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgReport));
        QTest::keyClick(&w, Qt::Key_F8);  // the last page stays
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgReport));
        // In spite of its object name this button goes back one page and does not close the
        // window.
        Child<QPushButton>(w, "CloseBtn")->click();  // "Back" skips the hidden "Change"
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgFileList));
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileSelection);
        w.Action("BackAck")->trigger();  // page 0 is hidden: nothing before
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgFileSelection));
    }

    // The change page is visible when replacing, so it comes between the file list and the report.
    // Going back from the file list skips the hidden multi pages and ends on the single page,
    // where a further step back has no effect.
    void nextInReplaceModesGoesToChange() {
        TRepFrmF& w = Open(2);
        w.Pages()->setCurrentIndex(TRepFrmF::pgFileList);
        w.NextActExecute();
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgChange));
        Child<QPushButton>(w, "BitBtn1")->click();
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgFileList));
        w.BackAckExecute();
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgSingleSearch));
        w.BackAckExecute();
        QCOMPARE(w.Pages()->currentIndex(), int(TRepFrmF::pgSingleSearch));
    }

    // In a single mode the next step of the page is the run of its item.
    void nextOnSinglePageStartsSearch() {
        TRepFrmF& w = Open(1);
        int searches = 0;
        // The hook is in place before the first key press, so a count of 0 after it shows that the
        // empty search text stopped the run, not a missing hook.
        w.SetHooks({.StartSearch = [&] { ++searches; }});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(services_->errors, QStringList{"You must add words to list."});
        QCOMPARE(searches, 0);
        Child<QLineEdit>(w, "SingleOldE")->setText("needle");
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(searches, 1);
        // The typed text is in word item 0 by the time the search has started: the page is stored
        // first, and the run then works from the stored item.
        QCOMPARE(Q(w.Words()[0].SearchText), QString("needle"));
    }

    void storeSinglePage() {
        TRepFrmF& w = Open(2);
        // The project already has an item with scope values that have no box on this page. Storing
        // has to update that item in place and keep those values, so the count stays 1 and the
        // scope is still there at the end.
        w.Words().Add(Item("old"), 2);
        w.Words()[0].ScopeKind = scTwoLines;
        w.Words()[0].ScopeValue1 = 4;
        w.Words()[0].CsvSeparator = PL(",");
        Child<QLineEdit>(w, "SingleOldE")->setText("abc");
        Child<QLineEdit>(w, "SubMatchE")->setText("b");
        Child<QLineEdit>(w, "SingleNewE")->setText("x");
        Child<QCheckBox>(w, "SingleWordsOnlyChk")->setChecked(true);
        Child<QComboBox>(w, "SingleOnMatching")->setCurrentIndex(3);
        w.StoreSinglePage();
        QCOMPARE(w.Words().Count(), 1);
        const TWordObj& item = w.Words()[0];
        QCOMPARE(Q(item.SearchText), QString("abc"));
        QCOMPARE(Q(item.SubMatchText), QString("b"));
        QCOMPARE(Q(item.ReplaceText), QString("x"));
        QVERIFY(item.WholeWordsOnly && item.RegularExpression && item.CaseSensitive);
        // Choice 3 of the box, once per file and stop when found, sets both flags. Choice 2, used
        // further down, sets only the flag for stopping after the first file.
        QVERIFY(item.OncePerFile && item.StopAfterFirstFile);
        QVERIFY(!item.SearchStarter && !item.MatchRequired);
        QCOMPARE(item.ScopeKind, int32_t(scTwoLines));
        QCOMPARE(item.ScopeValue1, 4);
        QCOMPARE(Q(item.CsvSeparator), QString(","));
        QVERIFY(w.ProjectChanged());

        // "File Format Options" stores the page first and edits the stored item's scope.
        Child<QComboBox>(w, "SingleOnMatching")->setCurrentIndex(2);
        // The stored item now holds choice 2 and the CSV scope of the fake. That shows both steps:
        // the page was written to the item, and the editor's result then replaced the old two-line
        // scope.
        Child<QPushButton>(w, "BitBtn3")->click();
        QCOMPARE(services_->fileFormatCalls, 1);
        QVERIFY(!w.Words()[0].OncePerFile && w.Words()[0].StopAfterFirstFile);
        QCOMPARE(w.Words()[0].ScopeKind, int32_t(scCsvField));
        QCOMPARE(w.Words()[0].ScopeValue1, 3);
        QCOMPARE(Q(w.Words()[0].CsvSeparator), QString(","));
    }

    void fileFormatWithoutTextOpensNothing() {
        TRepFrmF& w = Open(1);
        // With no search text there is no item to give a scope to, so the editor must not open.
        Child<QPushButton>(w, "BitBtn3")->click();
        QCOMPARE(services_->fileFormatCalls, 0);
    }

    void sysVarMenuAppendsToItsBox() {
        TRepFrmF& w = Open(2);
        auto* replace = Child<QLineEdit>(w, "SingleNewE");
        replace->setText("ab");
        // The cursor is put at the start so that the result tells appending from inserting:
        // "ab@svCURRENTDATE" is expected, with the variable at the end.
        replace->setCursorPosition(0);
        w.show();
        // The labels share one popup menu. The clicked label decides which box receives the text
        // and which entries are enabled.
        QTest::mouseClick(Child<QLabel>(w, "SysVarL3"), Qt::LeftButton);
        auto* menu = Child<QMenu>(w, "SysVarPUP");
        QTRY_VERIFY(menu->isVisible());
        QAction* curDate = nullptr;
        QAction* curCell = nullptr;
        // The variables sit in sub menus, so the search goes one level down and finds them by
        // their data and not by their caption.
        for (QAction* sub : menu->actions()) {
            if (!sub->menu()) continue;
            for (QAction* a : sub->menu()->actions()) {
                if (a->data() == "CURRENTDATE") curDate = a;
                if (a->data() == "CURCELL") curCell = a;
            }
        }
        QVERIFY(curDate && curCell);
        // The current cell variable is offered for the search box but not for the replace box. The
        // same action object is tested again after the second label is clicked, so its state has
        // to be set each time the menu opens.
        QVERIFY(!curCell->isEnabled());
        curDate->trigger();
        // Triggering an action from code does not close the popup. Left open, it would take the
        // next mouse click in place of the label.
        menu->hide();
        QCOMPARE(replace->text(), QString("ab@svCURRENTDATE"));
        QTest::mouseClick(Child<QLabel>(w, "SysVarL1"), Qt::LeftButton);
        QVERIFY(curCell->isEnabled());
        curCell->trigger();
        menu->hide();
        QCOMPARE(Child<QLineEdit>(w, "SingleOldE")->text(), QString("@svCURCELL"));
    }

    void hexDataReplacesTheBox() {
        TRepFrmF& w = Open(2);
        auto* sub = Child<QLineEdit>(w, "SubMatchE");
        sub->setText("keep");
        w.show();
        // The fake refuses at first, so the box keeps its text. Once it confirms, the new text
        // replaces the whole content and is not appended as a system variable would be.
        QTest::mouseClick(Child<QLabel>(w, "HexLbl2"), Qt::LeftButton);
        QCOMPARE(sub->text(), QString("keep"));
        services_->hexConfirms = true;
        services_->hexText = PL("AB");
        QTest::mouseClick(Child<QLabel>(w, "HexLbl2"), Qt::LeftButton);
        QCOMPARE(sub->text(), QString("AB"));
    }

    void singleSourceFieldsAndButton() {
        TRepFrmF& w = Open(2);
        services_->sourceLines = {EntryLine("/data/", "*.txt", "*.log", 'D', 'Y', "/out/")};
        Child<QToolButton>(w, "SingleSelDirBtn")->click();
        QCOMPARE(w.Sources().Count(), 1);
        // For a folder the box shows the path, the include mask after a plus, the exclude mask
        // after a minus and the sub folder mark. For a single file only folder and name remain, as
        // in "/data/a.txt" below.
        QCOMPARE(Child<QLineEdit>(w, "SingleSourceE")->text(),
                 QString("/data/ +(*.txt) -(*.log) /Sub Dirs=Y"));
        QCOMPARE(Child<QLineEdit>(w, "SingleDestinationE")->text(), QString("/out/"));
        // With a source the button edits it in place.
        services_->editSource = [](TSrcFileSelRec& s) {
            s.SourceKind = 'F';
            s.IncludeMask = PL("a.txt");
            s.SubDirs = 'N';
            return true;
        };
        Child<QToolButton>(w, "SingleSelDirBtn")->click();
        QCOMPARE(w.Sources().Count(), 1);
        QCOMPARE(Child<QLineEdit>(w, "SingleSourceE")->text(), QString("/data/a.txt"));
    }

    void destinationBrowse() {
        TRepFrmF& w = Open(4);
        auto* field = Child<QLineEdit>(w, "ProjectDestE1");
        services_->selectDirResult = PL("");
        // An empty result stands for a cancelled folder dialog, so the old destination has to stay
        // in the box.
        Child<QToolButton>(w, "DestBtn1")->click();
        QCOMPARE(field->text(), QString("/dest/default/"));
        services_->selectDirResult = PL("/chosen/");
        Child<QToolButton>(w, "DestBtn1")->click();
        QCOMPARE(field->text(), QString("/chosen/"));
        QCOMPARE(Q(w.DefaultDestination()), QString("/chosen/"));
    }

    // The question comes up because a single project holds one source and three files are dropped.
    // Yes turns the project into a multi search with all three, No keeps only the first file, and
    // Cancel adds nothing.
    void dropOntoSingleProject_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("ontoSourceBox");
        const int yes = TProjectWindowServices::anYes, no = TProjectWindowServices::anNo;
        const int cancel = TProjectWindowServices::anCancel;
        const int singlePg = TRepFrmF::pgSingleSearch, sourcePg = TRepFrmF::pgFileSelection;
        QTest::addRow("yes switches to multi search") << yes << 3 << 3 << sourcePg << false;
        QTest::addRow("no keeps the first file") << no << 1 << 1 << singlePg << false;
        QTest::addRow("no, dropped on the source box") << no << 1 << 1 << singlePg << true;
        QTest::addRow("cancel takes nothing") << cancel << 1 << 0 << singlePg << false;
    }
    void dropOntoSingleProject() {
        QFETCH(int, answer);
        QFETCH(int, mode);
        QFETCH(int, sources);
        QFETCH(int, page);
        QFETCH(bool, ontoSourceBox);
        // Real files are needed, because a drop leaves out paths that do not exist. That is also
        // why a missing path is added to the dropped ones.
        TempDir dir;
        QStringList files;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            files << QString::fromStdString(dir.Write(name, "x"));
        TRepFrmF& w = Open(1);
        Child<QLineEdit>(w, "SingleOldE")->setText("find me");
        services_->answers = {answer};
        // Item views receive drops on their viewport, while the line edit takes them itself. The
        // cast gives both branches of the choice the same type.
        QWidget* target = ontoSourceBox
                              ? static_cast<QWidget*>(Child<QLineEdit>(w, "SingleSourceE"))
                              : Child<QTableWidget>(w, "SelList1")->viewport();
        Drop(target, files + QStringList{QString::fromStdString(dir.File("missing"))});
        QCOMPARE(services_->importedPaths, files);  // the missing path is not offered
        QCOMPARE(services_->questions,
                 QStringList{"This operation requires multi search system. Do yow want to "
                             "continue?"});
        // The change of mode happens inside the window that is already open, so its grids have to
        // be set up again: the word grid is expected with the 4 columns of multi search.
        QCOMPARE(w.ProjectMode(), mode);
        QCOMPARE(w.Sources().Count(), sources);
        QCOMPARE(w.Pages()->currentIndex(), page);
        // The file kept after No has to be the first one dropped, and after Yes it stays in first
        // place.
        if (sources > 0) QVERIFY(Q(w.Sources()[0].IncludeMask) == QString("a.txt"));
        if (mode == 3) {
            // The single page's text became the first item of the multi project.
            QCOMPARE(w.Words().Count(), 1);
            QCOMPARE(Q(w.Words()[0].SearchText), QString("find me"));
            QCOMPARE(Child<QTableWidget>(w, "SelList1")->rowCount(), 3);
            QCOMPARE(Child<QTableWidget>(w, "WordGrid")->columnCount(), 4);
        }
        if (mode == 1 && sources == 1)
            QCOMPARE(Child<QLineEdit>(w, "SingleSourceE")->text(),
                     files[0].left(files[0].lastIndexOf('/') + 1) + "a.txt");
    }

    void dropOntoSingleSourceBoxAndPaste() {
        TempDir dir;
        const QString file = QString::fromStdString(dir.Write("one.txt", "x"));
        TRepFrmF& w = Open(3);
        Child<QLineEdit>(w, "ProjectDestE1")->setText("/drop/dest/");
        Drop(Child<QTableWidget>(w, "SelList1")->viewport(), QStringList{file});
        QCOMPARE(w.Sources().Count(), 1);
        // On the multi pages the destination handed to the import is the text of the project
        // destination box, not the default from the options.
        QCOMPARE(Q(services_->importDestination), QString("/drop/dest/"));
        QVERIFY(services_->questions.isEmpty());

        // Pasting takes the clipboard's paths without the existence test.
        QApplication::clipboard()->setMimeData(UrlMime({"/not/there/x.txt"}));
        auto* grid = Child<QTableWidget>(w, "SelList1");
        // Here the paste reaches the import through the grid's key handling. Unlike a drop, it
        // accepts a path that does not exist.
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(services_->importedPaths, QStringList{"/not/there/x.txt"});
        QCOMPARE(w.Sources().Count(), 2);
        // Shift+Insert is the second paste key.
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w.Sources().Count(), 2);  // same folder and name: updated in place

        // A cancelled import dialog takes nothing.
        services_->importConfirms = false;
        Drop(grid->viewport(), QStringList{file});
        QCOMPARE(w.Sources().Count(), 2);

        // On the single page a paste into the source box uses the page's destination.
        TRepFrmF& single = Open(2);
        // The multi page's box gets a different text on purpose. The import then has to receive
        // "/dest/default/", which shows that the single page's own box was read.
        Child<QLineEdit>(single, "ProjectDestE1")->setText("/multi/");
        QApplication::clipboard()->setMimeData(UrlMime({"/pasted/one.txt"}));
        QTest::keyClick(Child<QLineEdit>(single, "SingleSourceE"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Q(services_->importDestination), QString("/dest/default/"));
        QCOMPARE(Child<QLineEdit>(single, "SingleSourceE")->text(), QString("/pasted/one.txt"));
    }

    void closeAsksToSaveChangedProject() {
        AppDef().OnExitAskSaveChk = true;
        TRepFrmF& w = Open(3);
        w.show();
        QVERIFY(w.close());  // unchanged: no question
        QVERIFY(services_->questions.isEmpty());
        w.show();
        AddSources(1);
        // One answer for each close attempt below. Cancel keeps the window open, No closes it and
        // drops the changes, and Yes keeps it open because no save hook was set.
        services_->answers = {TProjectWindowServices::anCancel, TProjectWindowServices::anYes,
                              TProjectWindowServices::anNo};
        QVERIFY(!w.close());
        QVERIFY(!w.close());  // Yes without a way to save keeps the window
        QVERIFY(w.close());
        // Three questions for four close calls: the first call, on the unchanged project, asked
        // nothing.
        QCOMPARE(services_->questions.size(), 3);
        QCOMPARE(services_->questions[0], QString("Do you want to save this project ?"));

        // Text typed into the single page and not yet stored counts as a change.
        TRepFrmF& single = Open(1);
        single.show();
        // The text sits only in the box, as nothing has stored the page yet. The close test
        // therefore has to compare the page with the project and cannot rely on the changed flag
        // alone.
        Child<QLineEdit>(single, "SingleOldE")->setText("typed");
        services_->answers = {TProjectWindowServices::anCancel};
        QVERIFY(!single.close());
        QCOMPARE(services_->questions.size(), 1);
        // The option is shared by the whole program, so it goes back to the value from
        // initTestCase for the tests that follow.
        AppDef().OnExitAskSaveChk = false;
    }
};

// Supplies main with a QApplication, which widgets need, and runs the private slots. The class
// with Q_OBJECT is defined in this source file, so the generated moc code has to be included below
// it.
QTEST_MAIN(TestRepFrmF)
#include "tst_RepFrmF.moc"
