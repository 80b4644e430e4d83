// The Change page's "Preview" and "Undo Last Replace" through the real project windows:
// a search over a temporary tree (F3), the preview's files, changes and diff, a file
// left out by its tick, then F4 and the undo of what it wrote.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

#include "ProjectTestSupport.h"
#include "project/ReplacePage.h"
#include "project/ReplacePreviewDialog.h"

namespace {

// An unopenable file yields the text "<missing>" instead of empty bytes, so a failed comparison
// shows an absent target apart from an empty one.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Matches on the end of the column 0 text and returns the first such row, or -1. Callers pass a
// leading slash, as in "/plain.txt", so a longer name with the same ending does not match.
int RowOf(QTableWidget* table, const QString& endsWith) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text().endsWith(endsWith)) return row;
    return -1;
}

}  // namespace

// Each test gets its own main window and temporary tree, then goes through the same steps: write
// the tree, open a filled project window, search, and only then preview, replace or undo, since
// these work on the finished search's list.
class TestReplacePreview : public QObject, protected ProjectWindowFixture {
    Q_OBJECT

private:
    // Created in init() and reset in cleanup() after the main window is closed, so the folders
    // outlive the windows that work on them.
    std::unique_ptr<QTemporaryDir> dir_;

    QString Src() const { return dir_->path() + "/src"; }
    QString Dst() const { return dir_->path() + "/dest"; }
    static TReplacePage* PageOf(QWidget* w) { return w->findChild<TReplacePage*>("ReplacePage"); }

    // A multi replace window over Src() -> Dst() replacing "hello" by "bye".
    TRepFrmF* OpenReplace() {
        auto* w = qobject_cast<TRepFrmF*>(main_->OpenNewProject(pmMultiReplace));
        if (!w || !ShowActive(w)) return nullptr;
        // The folder pair, like the word below, is queued in services_ before the click that asks
        // for it.
        services_->sources.push_back(Source(Src(), Dst()));
        QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
        TWordObj item = NewWordDefaults(AppDef());
        item.SearchText = PL("hello");
        item.ReplaceText = PL("bye");
        services_->words.push_back(item);
        QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        return w;
    }
    static QString ReportText(TRepFrmF* w) { return RunOf(w)->ReportEdit()->toPlainText(); }
    static bool Replace(TRepFrmF* w) {
        // The spy must exist before F4 is sent. A run that ends inside keyClick() is caught by
        // count(), because wait() sees only signals that arrive after it starts. False means that
        // 30 seconds passed without an end.
        QSignalSpy finished(PageOf(w), &TReplacePage::replaceFinished);
        QTest::keyClick(w, Qt::Key_F4);
        return finished.count() > 0 || finished.wait(30000);
    }
    // Three of the four files contain "hello"; none.txt does not, which is why the preview is
    // expected to have 3 rows.
    void WriteTree() {
        Write(Src() + "/plain.txt", "hello world\nsecond hello line\n");
        // The literal is split after the byte-order mark because "caf" consists of hex digits and
        // would otherwise be read as part of the \xBF escape.
        Write(Src() + "/sub/bom.txt",
              "\xEF\xBB\xBF"
              "caf\xC3\xA9 hello\r\n");
        Write(Src() + "/sub/crlf.txt", "a\r\nhello\r\n");
        Write(Src() + "/none.txt", "nothing\n");
    }

private Q_SLOTS:
    void initTestCase() { InitTree(); }
    void init() {
        OpenMainWindow();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        CloseMainWindow();
        dir_.reset();
    }

    // The preview lists the files with their changes and diffs and writes nothing; an
    // unticked file is left alone by the replace that follows.
    void previewListsFilesAndUntickedOnesAreLeftAlone() {
        WriteTree();
        TRepFrmF* w = OpenReplace();
        QVERIFY(w);
        QVERIFY(Search(w));
        TReplacePage* page = PageOf(w);
        QVERIFY(page->PreviewButton()->isEnabled());
        page->PreviewButton()->click();
        TReplacePreviewDialog* dialog = page->PreviewDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTableWidget* table = dialog->Table();
        QCOMPARE(table->rowCount(), 3);
        // Rows are looked up by name, so the test does not depend on the order of the list.
        const int plain = RowOf(table, "/plain.txt"), crlf = RowOf(table, "/crlf.txt");
        QVERIFY(plain >= 0 && crlf >= 0 && RowOf(table, "/bom.txt") >= 0);
        // plain.txt has one "hello" on each of its two lines, hence 2.
        QCOMPARE(table->item(plain, 2)->text(), QString("2"));
        QCOMPARE(table->item(plain, 1)->text(), Dst() + "/plain.txt");
        table->setCurrentCell(plain, 0);
        const QString diff = dialog->DiffText()->toPlainText();
        // Neighbouring changed lines form one block: both removed lines come first, then both
        // added ones.
        QVERIFY2(diff.contains("-hello world\n-second hello line\n+bye world\n+second bye line"),
                 qPrintable(diff));
        QVERIFY(!QFileInfo::exists(Dst() + "/plain.txt"));
        QVERIFY(!ReportText(w).contains("would"));

        // Unticking one of the 3 listed files leaves the 2 that the report must count as written.
        table->item(crlf, 0)->setCheckState(Qt::Unchecked);
        dialog->accept();
        QVERIFY(Replace(w));
        QCOMPARE(Read(Dst() + "/plain.txt"), QByteArray("bye world\nsecond bye line\n"));
        QVERIFY(!QFileInfo::exists(Dst() + "/sub/crlf.txt"));
        const QString report = ReportText(w);
        QVERIFY2(report.contains("2 files are written"), qPrintable(report));
        QVERIFY(report.contains(Src() + "/sub/crlf.txt: left out of the replace"));

        // The next preview shows the file unticked still.
        page->PreviewButton()->click();
        // Dialog and table are fetched again after the second click; the earlier pointers belong
        // to the dialog already accepted.
        QVERIFY(page->PreviewDialog());
        table = page->PreviewDialog()->Table();
        QCOMPARE(table->item(RowOf(table, "/crlf.txt"), 0)->checkState(), Qt::Unchecked);
        page->PreviewDialog()->reject();
    }

    // "Undo Last Replace" puts back what the replace overwrote, removes what it created
    // and names a file changed since.
    void undoLastReplace() {
        WriteTree();
        // Only plain.txt has a target beforehand, so undo has old content to put back there, while
        // bom.txt and crlf.txt are created by the replace.
        Write(Dst() + "/plain.txt", "what the destination held\n");
        TRepFrmF* w = OpenReplace();
        QVERIFY(w);
        QVERIFY(Search(w));
        QVERIFY(Replace(w));
        QCOMPARE(Read(Dst() + "/plain.txt"), QByteArray("bye world\nsecond bye line\n"));
        // Edited after the replace and before the undo, so this target no longer holds what the
        // replace wrote and must survive.
        Write(Dst() + "/sub/crlf.txt", "changed by hand\n");

        TReplacePage* page = PageOf(w);
        QVERIFY(page->UndoButton()->isEnabled());
        page->UndoButton()->click();
        QCOMPARE(Read(Dst() + "/plain.txt"), QByteArray("what the destination held\n"));
        QVERIFY(!QFileInfo::exists(Dst() + "/sub/bom.txt"));
        QCOMPARE(Read(Dst() + "/sub/crlf.txt"), QByteArray("changed by hand\n"));
        QCOMPARE(services_->errors.size(), 1);
        QVERIFY2(services_->errors[0].contains(Dst() + "/sub/crlf.txt: changed since the replace"),
                 qPrintable(services_->errors[0]));
        // The three written targets end differently: plain.txt is restored, bom.txt is removed,
        // and crlf.txt is kept and named in the same message.
        QVERIFY(services_->errors[0].contains("1 files restored, 1 removed"));
    }
};

QTEST_MAIN(TestReplacePreview)
#include "tst_ReplacePreview.moc"
