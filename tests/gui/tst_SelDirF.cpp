// The file source dialogs: "Select File Source", "File Search Properties", the import
// dialog, the directory chooser and the source entry lines they leave behind.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "TempDir.h"
#include "app/DialogServices.h"
#include "app/ExSelDirF.h"
#include "app/GuiDateTime.h"
#include "app/ImportFilesF.h"
#include "app/SelDirF.h"
#include "app/SelectDirF.h"
#include "app/UpDownEdit.h"
#include "model/AppDefRec.h"
#include "model/SourceEntries.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "text/RepLib.h"

namespace {

// The fields of a source entry line (each closed by ";").
QStringList Fields(const PString& line) {
    QString text = ToQString(line);
    // A line without the closing ";" gives an empty list, so the size check of the caller fails.
    // The last ";" is cut off before splitting, as it would add an empty field: "a;;b;" gives "a",
    // "" and "b".
    if (!text.endsWith(';')) return {};
    text.chop(1);
    return text.split(';');
}

// The form a text has inside an entry line. Escaping keeps a ";" within a value from ending its
// field, which is how the pattern list "*.txt;*.htm" fits into a single field.
QString Esc(const char* text) { return ToQString(EscapeChars(FromAscii(text))); }

}  // namespace

// The dialogs are driven in two ways. Calls that open a modal dialog block, so OnNextModal() has
// to be given its steps before the call; other tests build the dialog themselves, show it and read
// Values(). AppDef() and SourceEntries() are shared by all tests, and init() resets only the
// first.
class TestSelDirF : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void addInSearchModeWritesDefaultDestination();
    void destinationOptions();
    void okChecks_data();
    void okChecks();
    void addSingleFile();
    void editSource_data();
    void editSource();
    void browseButtons();
    void escapeCancels();
    void sizePresets_data();
    void sizePresets();
    void customSizes_data();
    void customSizes();
    void customDatesAndCancel();
    void import();
    void importChecksDestination();
    void chooserCreatesTypedFolder();
};

void TestSelDirF::init() {
    // Starting from the defaults drops what an earlier test left. The values set after it are what
    // a new dialog starts with, and they come back in the entry lines: 1024 as field 6 and 2 as
    // field 8.
    AppDef() = DefaultAppDefRec();
    AppDef().SourceDir = PL("/src/");
    AppDef().IncFilePtr = PL("*.txt;*.htm");
    AppDef().ExcFilePtr = PL("*.bak");
    AppDef().MinFileSize = 1024;
    AppDef().DateOption = 2;
}

void TestSelDirF::cleanup() {
    // The handlers set in browseButtons() refer to local variables of that test. They are taken
    // out here, after a failed test too, so that no later click calls into variables that are
    // gone.
    SetSelectDirHandler({});
    SetOpenSourceFileHandler({});
}

void TestSelDirF::addInSearchModeWritesDefaultDestination() {
    // The old line must be gone afterwards: AddFileSource() replaces the list and does not append
    // to it, hence the size of 1 below.
    SourceEntries() = {PL("stale;")};
    OnNextModal<TSelDirF>([](TSelDirF* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Select File Source"));
        QCOMPARE(d->PGCtrl->height(), TSelDirF::kSearchPageHeight);
        // In search mode the destination controls are hidden, but the entry still gets a
        // destination: the default one given to AddFileSource().
        QVERIFY(!d->Dest1.Edit->isVisible() && !d->Dest1.Options->isVisible());
        QCOMPARE(d->DirE->text(), QStringLiteral("/src/"));
        QCOMPARE(d->InMaskE->text(), QStringLiteral("*.txt;*.htm"));
        QVERIFY(d->SubsChk->isChecked());
        QVERIFY(!d->FileNameOprChk1->isChecked());
        d->DirE->clear();
        // Typed without a separator at the end. The entry holds "/data/Docs/", and the default
        // "/out" likewise becomes "/out/".
        QTest::keyClicks(d->DirE, "/data/Docs");
        QTest::mouseClick(d->FileNameOprChk1, Qt::LeftButton);
        QTest::keyClick(d->DirE, Qt::Key_Return);  // "OK" is the default button
    });
    QVERIFY(AddFileSource(PL("/out"), pmMultiSearch));
    QCOMPARE(SourceEntries().size(), size_t(1));
    QStringList f = Fields(SourceEntries()[0]);
    QCOMPARE(f.size(), 12);
    QCOMPARE(f[0], Esc("/data/Docs/"));
    QCOMPARE(f[1], Esc("/out/"));
    QCOMPARE(f[2], Esc("*.txt;*.htm"));
    QCOMPARE(f[3], Esc("*.bak"));
    // Fields 4 to 8: "D" for a directory, "Y" for its subdirectories, the smallest size, the
    // largest size with 0 for no limit, and the date choice.
    QCOMPARE(f.mid(4, 5), (QStringList{"D", "Y", "1024", "0", "2"}));
    // The last field tells whether the file name option is on. It starts unchecked, so the "Y"
    // comes from the click above.
    QCOMPARE(f[11], QStringLiteral("Y"));
    // The pattern list survives the line as one pattern list.
    TSrcFileSelRec back = DecodeSourceEntryLine(SourceEntries()[0]);
    QCOMPARE(ToQString(back.IncludeMask), QStringLiteral("*.txt;*.htm"));
    QCOMPARE(ToQString(back.SourceDir), QStringLiteral("/data/Docs/"));
    QVERIFY(back.ByFileName);
}

void TestSelDirF::destinationOptions() {
    TSelDirF d(PL("/out/"), pmMultiReplace);
    d.show();
    QCOMPARE(d.PGCtrl->height(), TSelDirF::kReplacePageHeight);
    QVERIFY(d.Dest1.Default->isChecked());
    // With "Default" chosen the field only shows the default destination. It can be edited, and
    // its browse button used, once "Specific" is chosen.
    QVERIFY(!d.Dest1.Edit->isEnabled() && !d.Dest1.Browse->isEnabled());
    QCOMPARE(d.Dest1.Edit->text(), QStringLiteral("/out/"));
    d.Dest1.Specific->click();
    QVERIFY(d.Dest1.Edit->isEnabled() && d.Dest1.Browse->isEnabled());
    d.Dest1.Edit->setText(QStringLiteral("/elsewhere"));
    QTest::mouseClick(d.OkBtn1, Qt::LeftButton);
    // The dialog object lives on after "OK" has closed it. Values() reads the controls anew at
    // each call, so the click on "Default" below still changes its answer.
    QCOMPARE(ToQString(d.Values().DestDir), QStringLiteral("/elsewhere/"));
    // "Default" gives the default destination whatever the field holds.
    d.Dest1.Default->click();
    QCOMPARE(ToQString(d.Values().DestDir), QStringLiteral("/out/"));
}

void TestSelDirF::okChecks_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("clearDest");
    QTest::addColumn<QString>("message");
    QTest::addRow("dir empty") << 0 << "" << false << "Please select source directory.";
    QTest::addRow("dir, dest empty") << 0 << "/a" << true << "Please select destination directory.";
    // Both fields are empty here, and only the source is complained about: it is checked first,
    // and the first failure ends the checks.
    QTest::addRow("file empty") << 1 << "" << true << "Please select source file.";
    QTest::addRow("file, dest empty")
        << 1 << "/a/b.txt" << true << "Please select destination directory.";
    QTest::addRow("file ok") << 1 << "/a/b.txt" << false << "";
    // Only an empty field is refused. A single blank counts as text and closes the dialog without
    // a message.
    QTest::addRow("blank dir is text") << 0 << " " << false << "";
}

void TestSelDirF::okChecks() {
    QFETCH(int, page);
    QFETCH(QString, source);
    QFETCH(bool, clearDest);
    QFETCH(QString, message);
    TMessageRecorder messages;
    TSelDirF d(PL("/out/"), pmMultiReplace);
    d.show();
    d.PGCtrl->setCurrentIndex(page);
    // Each page has controls of its own: page 0 uses DirE, Dest1 and OkBtn1, page 1 uses
    // FileNameE, Dest2 and OkBtn2.
    TDestControls& dest = page == 0 ? d.Dest1 : d.Dest2;
    (page == 0 ? d.DirE : d.FileNameE)->setText(source);
    if (clearDest) {
        // "Specific" has to be chosen before the field is emptied, because under "Default" the
        // destination is "/out/" whatever the field holds.
        dest.Specific->click();
        dest.Edit->clear();
    }
    QTest::mouseClick(page == 0 ? d.OkBtn1 : d.OkBtn2, Qt::LeftButton);
    if (message.isEmpty()) {
        QVERIFY(messages.All().empty());
        QVERIFY(d.Result());
    } else {
        // Exactly one message is expected. The dialog stays open with Result() false, so the user
        // can complete the entry.
        QCOMPARE(messages.infos, std::vector<std::string>{message.toStdString()});
        QVERIFY(d.isVisible() && !d.Result());
    }
}

void TestSelDirF::addSingleFile() {
    OnNextModal<TSelDirF>([](TSelDirF* d) {
        d->PGCtrl->setCurrentIndex(1);
        // The path is split at its last separator: "/a/" becomes the source directory and "b
        // c.txt" the pattern, with the blank kept.
        QTest::keyClicks(d->FileNameE, "/a/b c.txt");
        QTest::mouseClick(d->OkBtn2, Qt::LeftButton);
    });
    QVERIFY(AddFileSource(PL("/out/"), pmMultiReplace));
    QStringList f = Fields(SourceEntries().at(0));
    QCOMPARE(f.size(), 12);
    QCOMPARE(f[0], Esc("/a/"));
    QCOMPARE(f[1], Esc("/out/"));
    QCOMPARE(f[2], Esc("b c.txt"));
    // A single file gets no exclude pattern, although init() set "*.bak", and its subdirectory and
    // file name options are "N".
    QCOMPARE(f[3], QString());
    QCOMPARE(f[4], QStringLiteral("F"));
    QCOMPARE(f[5], QStringLiteral("N"));
    QCOMPARE(f[11], QStringLiteral("N"));
}

void TestSelDirF::editSource_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QString>("typedDir");
    QTest::addColumn<QString>("typedMask");
    QTest::addColumn<bool>("stored");
    QTest::addRow("dir without separator") << 'D' << "/data/In"
                                           << "*.c" << true;
    // "OK" is accepted in this row and EditFileSource() returns true, but the whole record keeps
    // its old values, the directory included.
    QTest::addRow("blank pattern keeps old values") << 'D' << "/x"
                                                    << "   " << false;
    QTest::addRow("file source") << 'F' << ""
                                 << "" << true;
}

void TestSelDirF::editSource() {
    QFETCH(char, kind);
    QFETCH(QString, typedDir);
    QFETCH(QString, typedMask);
    QFETCH(bool, stored);
    TSrcFileSelRec src;
    src.SourceKind = kind;
    src.SourceDir = PL("/old/");
    src.IncludeMask = kind == 'F' ? PL("f.txt") : PL("*.h");
    src.DestDir = PL("/special/");
    src.SubDirs = kind == 'F' ? 'N' : 'Y';
    src.ByFileName = kind == 'D';
    // The size and date limits are not touched in this dialog. They are given values other than
    // zero so that losing them in an edit would show; the half day in ModifiedAfter does the same
    // for the time of day.
    src.MaxSize = 25600;
    src.DateChoice = 7;
    src.ModifiedAfter = 40000.5;
    TSrcFileSelRec before = src;
    OnNextModal<TSelDirF>([&](TSelDirF* d) {
        // A destination other than the default opens as "Specific".
        QVERIFY(d->Dest1.Specific->isChecked() && d->Dest2.Specific->isChecked());
        QCOMPARE(d->Dest2.Edit->text(), QStringLiteral("/special/"));
        if (kind == 'F') {
            QCOMPARE(d->PGCtrl->currentIndex(), 1);
            // The file page shows directory and name joined, "/old/" and "f.txt". The pattern
            // field of the directory page gets "*.*", so the file name does not turn up there as a
            // pattern.
            QCOMPARE(d->FileNameE->text(), QStringLiteral("/old/f.txt"));
            QCOMPARE(d->InMaskE->text(), QStringLiteral("*.*"));
            QTest::mouseClick(d->OkBtn2, Qt::LeftButton);
            return;
        }
        QCOMPARE(d->PGCtrl->currentIndex(), 0);
        QVERIFY(d->SubsChk->isChecked() && d->FileNameOprChk1->isChecked());
        d->DirE->setText(typedDir);
        d->InMaskE->setText(typedMask);
        // The box is checked when the dialog opens, so this click clears it and SubDirs changes
        // from 'Y' to 'N'.
        QTest::mouseClick(d->SubsChk, Qt::LeftButton);
        QTest::mouseClick(d->OkBtn1, Qt::LeftButton);
    });
    QVERIFY(EditFileSource(PL("/out/"), pmMultiReplace, src));
    if (!stored) {
        QCOMPARE(src, before);
        return;
    }
    QCOMPARE(src.MaxSize, before.MaxSize);
    QCOMPARE(src.ModifiedAfter, before.ModifiedAfter);
    QCOMPARE(src.DestDir, before.DestDir);
    if (kind == 'F') {
        // Opening a file source and confirming it without a change must give back an equal record.
        QCOMPARE(src, before);
    } else {
        QCOMPARE(ToQString(src.SourceDir), typedDir + '/');
        QCOMPARE(ToQString(src.IncludeMask), typedMask);
        QCOMPARE(src.SubDirs, 'N');
    }
}

void TestSelDirF::browseButtons() {
    // The handlers capture both variables by reference. The test can therefore change the answer
    // between clicks and see which path the dialog passed on as the starting point. An empty
    // answer stands for a cancelled chooser.
    PString answer;
    PString askedWith;
    SetSelectDirHandler([&](const PString& start) {
        askedWith = start;
        return answer;
    });
    SetOpenSourceFileHandler([&](const PString& current) {
        askedWith = current;
        return answer;
    });
    TSelDirF d(PL("/out/"), pmMultiReplace);
    d.show();
    // The browse buttons of the destinations are disabled under "Default", and a disabled button
    // ignores clicks.
    d.Dest1.Specific->click();
    d.Dest2.Specific->click();

    answer = PL("/picked");
    QTest::mouseClick(d.DirBtn, Qt::LeftButton);
    QCOMPARE(ToQString(askedWith), QStringLiteral("/src/"));
    // The source field gets the closing separator at once, while the destination field below shows
    // the picked path as it is; Values() adds the separator there.
    QCOMPARE(d.DirE->text(), QStringLiteral("/picked/"));
    QTest::mouseClick(d.Dest1.Browse, Qt::LeftButton);
    QCOMPARE(d.Dest1.Edit->text(), QStringLiteral("/picked"));
    d.FileNameE->setText(QStringLiteral("/a/b.txt"));
    answer = PL("/a/c.txt");
    QTest::mouseClick(d.FileBtn, Qt::LeftButton);
    QCOMPARE(ToQString(askedWith), QStringLiteral("/a/b.txt"));
    QCOMPARE(d.FileNameE->text(), QStringLiteral("/a/c.txt"));

    // Cancelled choosers empty their field, except the directory page's destination.
    answer.clear();
    QTest::mouseClick(d.DirBtn, Qt::LeftButton);
    QTest::mouseClick(d.Dest1.Browse, Qt::LeftButton);
    QTest::mouseClick(d.Dest2.Browse, Qt::LeftButton);
    QTest::mouseClick(d.FileBtn, Qt::LeftButton);
    QCOMPARE(d.DirE->text(), QString());
    QCOMPARE(d.Dest1.Edit->text(), QStringLiteral("/picked"));
    QCOMPARE(d.Dest2.Edit->text(), QString());
    QCOMPARE(d.FileNameE->text(), QString());
}

void TestSelDirF::escapeCancels() {
    OnNextModal<TSelDirF>([](TSelDirF* d) {
        // Escape together with Ctrl must not close the dialog; only the plain key cancels it.
        QTest::keyClick(d->DirE, Qt::Key_Escape, Qt::ControlModifier);
        QVERIFY(d->isVisible());
        QTest::keyClick(d->DirE, Qt::Key_Escape);
    });
    SourceEntries() = {PL("stale;")};
    QVERIFY(!AddFileSource(PL("/out/"), pmMultiSearch));
    // Cancelling empties the list as well: the "stale;" line is gone although no new source was
    // added.
    QVERIFY(SourceEntries().empty());
}

void TestSelDirF::sizePresets_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<qint64>("minSize");
    QTest::addColumn<qint64>("maxSize");
    // Each pair is smallest and largest size in bytes, and 0 leaves that side open. The index is
    // the button's id: 1 to 3 set a lower limit, 4 to 6 an upper one. Button 4 gives 25 * 1024 =
    // 25600, button 6 gives 1024 * 1024 = 1048576.
    const qint64 rows[][2] = {{0, 0},     {1024, 0},   {102400, 0}, {1048576, 0},
                              {0, 25600}, {0, 102400}, {0, 1048576}};
    for (int i = 0; i < 7; ++i) QTest::addRow("%d", i) << i << rows[i][0] << rows[i][1];
}

void TestSelDirF::sizePresets() {
    QFETCH(int, choice);
    QFETCH(qint64, minSize);
    QFETCH(qint64, maxSize);
    TExSelDirF d(TSearchProperties{});
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("File Search Properties"));
    QCOMPARE(d.FileSizeR->checkedId(), 0);
    QVERIFY(!d.CustomFileSizeG->isVisible());
    d.FileSizeR->button(choice)->click();
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    QVERIFY(d.Result());
    QCOMPARE(d.Values().MinSize, minSize);
    QCOMPARE(d.Values().MaxSize, maxSize);
    // A second dialog, opened with the saved values, has to find the button again from the sizes:
    // 102400 as the smallest size leads back to button 2.
    TExSelDirF again(d.Values());
    QCOMPARE(again.FileSizeR->checkedId(), choice);
}

void TestSelDirF::customSizes_data() {
    QTest::addColumn<QString>("bigger");
    QTest::addColumn<QString>("smaller");
    QTest::addColumn<QString>("error");
    // The LL suffix in the rows makes the numbers qint64, the type of these columns. A plain 0
    // would be an int, which QTest refuses for them.
    QTest::addColumn<qint64>("minSize");
    QTest::addColumn<qint64>("maxSize");
    QTest::addRow("2 and 1 KB")
        << "2"
        << "1"
        << "Error ! Check file sizes (\"This size or bigger\"<\"This size or smaller\")." << 0LL
        << 0LL;
    // Equal limits are refused too: the lower one must be truly less than the upper one.
    QTest::addRow("equal") << "3"
                           << "3"
                           << "Error ! Check file sizes (\"This size or bigger\"<\"This size or "
                              "smaller\")."
                           << 0LL << 0LL;
    QTest::addRow("negative bigger")
        << "-1"
        << "0"
        << "Error ! Check file sizes (\"This size or bigger\">=0)." << 0LL << 0LL;
    // 0 and -2 are also in the wrong order, but the message is about the negative value, so the
    // sign is checked before the order.
    QTest::addRow("negative smaller")
        << "0"
        << "-2"
        << "Error ! Check file sizes (\"This size or smaller\">=0)." << 0LL << 0LL;
    // The fields count in KB and the properties in bytes: 1 becomes 1024 and 2 becomes 2048.
    QTest::addRow("1 and 2 KB") << "1"
                                << "2"
                                << "" << 1024LL << 2048LL;
    QTest::addRow("only smaller") << "0"
                                  << "5"
                                  << "" << 0LL << 5120LL;
}

void TestSelDirF::customSizes() {
    QFETCH(QString, bigger);
    QFETCH(QString, smaller);
    QFETCH(QString, error);
    QFETCH(qint64, minSize);
    QFETCH(qint64, maxSize);
    TMessageRecorder messages;
    TExSelDirF d(TSearchProperties{});
    d.show();
    d.FileSizeR->button(7)->click();
    QVERIFY(d.CustomFileSizeG->isVisible());
    QCOMPARE(d.CustomFileSizeBiggerE->text(), QStringLiteral("0"));
    // The field already holds "0". Selecting it first lets the typed text replace it; otherwise
    // the digits would be added to the old ones.
    d.CustomFileSizeBiggerE->Edit()->selectAll();
    QTest::keyClicks(d.CustomFileSizeBiggerE->Edit(), bigger);
    d.CustomFileSizeSmallerE->Edit()->selectAll();
    QTest::keyClicks(d.CustomFileSizeSmallerE->Edit(), smaller);
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    if (!error.isEmpty()) {
        QCOMPARE(messages.errors, std::vector<std::string>{error.toStdString()});
        QVERIFY(d.isVisible() && !d.Result());
        return;
    }
    QVERIFY(messages.All().empty());
    QCOMPARE(d.Values().MinSize, minSize);
    QCOMPARE(d.Values().MaxSize, maxSize);
    TExSelDirF again(d.Values());
    // Sizes such as 1024 and 2048 together fit no preset, so the custom button is chosen again and
    // the bytes are shown as KB.
    QCOMPARE(again.FileSizeR->checkedId(), 7);
    QCOMPARE(again.CustomFileSizeBiggerE->text(), bigger);
    QCOMPARE(again.CustomFileSizeSmallerE->text(), smaller);
}

void TestSelDirF::customDatesAndCancel() {
    TSearchProperties props;
    props.MaxSize = 50000000;  // beyond every preset: shown as "Any Size"
    props.DateChoice = 7;
    props.ModifiedAfter = ToDateTime(QDate(2008, 12, 31), QTime(23, 59, 59));
    TExSelDirF d(props);
    d.show();
    QCOMPARE(d.FileSizeR->checkedId(), 0);
    QVERIFY(d.CustomFileModifyG->isVisible());
    QCOMPARE(d.FileModifyAfterDate->date(), QDate(2008, 12, 31));
    QCOMPARE(d.FileModifyAfterTime->time(), QTime(23, 59, 59));
    // A bound that was not set is 0.0, and that value is shown as day zero of the date count, 30
    // December 1899 at midnight.
    QCOMPARE(d.FileModifyBeforeDate->date(), QDate(1899, 12, 30));
    QCOMPARE(d.FileModifyBeforeTime->time(), QTime(0, 0));
    d.FileModifyBeforeDate->setDate(QDate(2009, 1, 2));
    d.FileModifyBeforeTime->setTime(QTime(12, 0));
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    // The limit could not be shown, so "Any Size" was the chosen button, and saving stores what
    // the button means: no limit.
    QCOMPARE(d.Values().MaxSize, 0);
    QCOMPARE(d.Values().ModifiedAfter, props.ModifiedAfter);
    QCOMPARE(d.Values().ModifiedBefore, ToDateTime(QDate(2009, 1, 2), QTime(12, 0)));

    // A preset date choice stores no bounds.
    TExSelDirF today(props);
    today.show();
    // The properties still carry ModifiedAfter from the custom choice. Switching to a preset must
    // clear it, which the two comparisons with 0.0 check.
    today.FileModifyR->button(2)->click();
    QVERIFY(!today.CustomFileModifyG->isVisible());
    QTest::mouseClick(today.SaveBtn, Qt::LeftButton);
    QCOMPARE(today.Values().DateChoice, 2);
    QCOMPARE(today.Values().ModifiedAfter, 0.0);
    QCOMPARE(today.Values().ModifiedBefore, 0.0);

    // Escape leaves the copy as it was.
    TSearchProperties copy = props;
    OnNextModal<TExSelDirF>([](TExSelDirF* e) {
        // A choice is changed before Escape, so the comparison at the end shows that the change
        // was dropped.
        e->FileSizeR->button(3)->click();
        QTest::keyClick(e, Qt::Key_Escape);
    });
    QVERIFY(!EditSearchProperties(copy, nullptr));
    QCOMPARE(copy, props);
}

void TestSelDirF::import() {
    TempDir tmp;
    QString root = QString::fromStdString(tmp.Path().string());
    QDir(root).mkpath(QStringLiteral("a"));
    // The file and its folder must exist on disk, since the expected entries differ: "F" for the
    // file, "D" for the directory. The third path does not exist and is unchecked in the dialog.
    QFile file(root + "/a/b.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    std::vector<PString> paths = {FromQString(root + "/a/b.txt"), FromQString(root + "/a"),
                                  FromQString(root + "/missing")};
    OnNextModal<TImportFilesF>([](TImportFilesF* d) {
        QCOMPARE(d->SourceList->count(), 3);
        QCOMPARE(d->PGCtrl->height(), TImportFilesF::kSearchPageHeight);
        QVERIFY(!d->Dest1.Edit->isVisible());
        // Focus arrives with the activation of the window, some time after it is shown, so the
        // check waits for it.
        QTRY_COMPARE(QApplication::focusWidget(), d->OkBtn1);
        // Unchecking everything and checking it again leaves all three paths checked. With the
        // last one then taken out, two entries remain.
        QTest::mouseClick(d->DeSelAllBtn, Qt::LeftButton);
        QTest::mouseClick(d->SelAllBtn, Qt::LeftButton);
        d->SourceList->item(2)->setCheckState(Qt::Unchecked);
        d->InMaskE->setText(QStringLiteral("*.md"));
        QTest::keyClick(d->OkBtn1, Qt::Key_Return);
    });
    QVERIFY(ImportFileSources(paths, pmMultiSearch, PL("/dest")));
    QCOMPARE(SourceEntries().size(), size_t(2));
    QStringList file1 = Fields(SourceEntries()[0]);
    QStringList dir1 = Fields(SourceEntries()[1]);
    // These lines have 11 fields, one fewer than those of AddFileSource(): the file name option at
    // the end is not there.
    QCOMPARE(file1.size(), 11);
    QCOMPARE(dir1.size(), 11);
    QString folder = ToQString(EscapeChars(FromQString(root + "/a/")));
    // The typed pattern "*.md" and the exclude pattern apply to the directory only. The file keeps
    // its own name as pattern and has no exclude pattern.
    QCOMPARE(file1.mid(0, 6), (QStringList{folder, Esc("/dest/"), Esc("b.txt"), "", "F", "N"}));
    QCOMPARE(dir1.mid(0, 6),
             (QStringList{folder, Esc("/dest/"), Esc("*.md"), Esc("*.bak"), "D", "Y"}));
    QCOMPARE(dir1[6], QStringLiteral("1024"));
    QCOMPARE(dir1[8], QStringLiteral("2"));

    // Everything unchecked: confirmed, but no source.
    OnNextModal<TImportFilesF>([](TImportFilesF* d) {
        QTest::mouseClick(d->DeSelAllBtn, Qt::LeftButton);
        QTest::mouseClick(d->OkBtn1, Qt::LeftButton);
    });
    // The return value tells that the dialog was confirmed, not that a source was added, so it is
    // true here with an empty list.
    QVERIFY(ImportFileSources(paths, pmMultiSearch, PL("/dest")));
    QVERIFY(SourceEntries().empty());
    // An empty list shows nothing.
    QVERIFY(!ImportFileSources({}, pmMultiSearch, PL("/dest")));
    OnNextModal<TImportFilesF>([](TImportFilesF* d) { d->close(); });
    QVERIFY(!ImportFileSources(paths, pmMultiSearch, PL("/dest")));
    QVERIFY(SourceEntries().empty());
}

void TestSelDirF::importChecksDestination() {
    TMessageRecorder messages;
    // The default destination is empty, and replace mode needs one, so "OK" under "Default" gives
    // the message and leaves the dialog open.
    TImportFilesF d({PL("/x")}, PString(), pmMultiReplace);
    d.show();
    QCOMPARE(d.PGCtrl->height(), TImportFilesF::kReplacePageHeight);
    QTest::mouseClick(d.OkBtn1, Qt::LeftButton);
    QCOMPARE(messages.infos, std::vector<std::string>{"Please select destination directory."});
    QVERIFY(!d.Result());
    d.Dest1.Specific->click();
    d.Dest1.Edit->setText(QStringLiteral("/d"));
    QTest::mouseClick(d.OkBtn1, Qt::LeftButton);
    QVERIFY(d.Result());
    // The destination typed under "Specific" gets its closing separator here too: "/d" becomes
    // "/d/".
    QCOMPARE(ToQString(d.Sources().at(0).DestDir), QStringLiteral("/d/"));
}

void TestSelDirF::chooserCreatesTypedFolder() {
    TempDir tmp;
    // Neither "new" nor "deeper" exists, so a "Yes" has to create the parent folder as well.
    QString target = QString::fromStdString(tmp.Path().string()) + "/new/deeper";
    // "No" must come first: both rounds use the same target, and once "Yes" has created it there
    // would be nothing left to ask.
    for (auto answer : {TUserMessages::No, TUserMessages::Yes}) {
        TMessageRecorder messages;
        messages.answer = answer;
        TSelectDirF d(QString::fromStdString(tmp.Path().string()));
        d.show();
        d.FolderE->setText(target);
        QTest::keyClick(d.FolderE, Qt::Key_Return);
        QCOMPARE(messages.questions.size(), size_t(1));
        QVERIFY(QString::fromStdString(messages.questions[0]).contains(target));
        QCOMPARE(QDir(target).exists(), answer == TUserMessages::Yes);
        // After "No" the dialog stays open and nothing is chosen, so another folder can be typed.
        // After "Yes" it closes with the typed path as its result.
        QCOMPARE(d.isVisible(), answer == TUserMessages::No);
        QCOMPARE(d.Chosen(), answer == TUserMessages::Yes ? target : QString());
    }
}

QTEST_MAIN(TestSelDirF)
#include "tst_SelDirF.moc"
