// The search item editor and the hex data dialog, driven as a user would.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "app/DialogServices.h"
#include "app/FileFormatSelF.h"
#include "app/HexDataF.h"
#include "app/UpDownEdit.h"
#include "app/WordEditF.h"
#include "model/AppDefRec.h"
#include "text/QtText.h"

// Drives the word editor and the dialogs it opens by key presses and clicks, then reads the
// outcome from Result() and Values(). An editor is built from a mode, a flag for editing instead
// of adding, and a word item that starts from the defaults in AppDef(). AppDef() is global to the
// tests, so one that changes it has to put it back. A modal dialog holds up the click that opens
// it, so the steps for it are handed to OnNextModal before that click. Messages are collected by
// TMessageRecorder, so a refused entry can be checked by its text.
class TestWordEditF : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the defaults do not depend on settings from
    // elsewhere.
    void initTestCase() { AppDef() = DefaultAppDefRec(); }

    void searchModeHidesReplacement_data();
    void searchModeHidesReplacement();
    void addWordReturnsTypedValues();
    void checks_data();
    void checks();
    void editWordRegexStaysEnabled();
    void addWordRegexFollowsTheOption();
    void listsMapToFlags();
    void sysVarAppendsToken_data();
    void sysVarAppendsToken();
    void hexConversions_data();
    void hexConversions();
    void hexDialogFromEditor();
    void escapeAndCloseCancel();
    void scopeChangeOnlyWhenEditorConfirmed();
};

// Both search modes use the low form of 301 pixels, and the replace mode needs 420 for its
// additional fields.
void TestWordEditF::searchModeHidesReplacement_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("height");
    QTest::addRow("Multi Search") << int(pmMultiSearch) << false << 301;
    QTest::addRow("Single Search") << int(pmSingleSearch) << false << 301;
    QTest::addRow("Multi Replace") << int(pmMultiReplace) << true << 420;
}

void TestWordEditF::searchModeHidesReplacement() {
    QFETCH(int, mode);
    QFETCH(bool, replace);
    QFETCH(int, height);
    TWordEditF editor(mode, false, NewWordDefaults(AppDef()));
    // A child widget counts as visible only while its window is shown, so the visibility checks
    // below would all read false without this.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Add Word"));
    QCOMPARE(editor.height(), height);
    // The controls have different types, and the braced list needs a single one, hence the casts.
    // All of them belong to replacing, so their visibility has to equal the replace flag.
    for (QWidget* w :
         {static_cast<QWidget*>(editor.SubMatchE), (QWidget*)editor.SubMatchL,
          (QWidget*)editor.NewE, (QWidget*)editor.NewL, (QWidget*)editor.SearchOnlyChk,
          (QWidget*)editor.KeepCaseChk, (QWidget*)editor.SysVarL2, (QWidget*)editor.SysVarL3,
          (QWidget*)editor.HexLbl2, (QWidget*)editor.HexLbl3})
        QCOMPARE(w->isVisible(), replace);
    // The search field and its variable label are needed in every mode and must not be hidden
    // along with the others.
    QVERIFY(editor.SearchE->isVisible() && editor.SysVarL1->isVisible());
    QCOMPARE(editor.SearchL->text(), QStringLiteral(" Search Text"));
    QCOMPARE(editor.SysVarL1->text(), QStringLiteral("Use Sys.Var"));
    QCOMPARE(editor.HexLbl1->text(), QStringLiteral("Enter Hex Data"));
    QCOMPARE(editor.SingleOnMatching->count(), 6);
    QCOMPARE(editor.SingleOnMatching->itemText(3),
             QStringLiteral("Search within one file only once. Stop searching when found"));
    QCOMPARE(editor.MatchReqC->itemText(2), QStringLiteral("No Match Required"));
    // Every control can be reached without the mouse; the regex box follows the option
    // (on by default) and stays enabled.
    QVERIFY(editor.RegExChk->isChecked());
    QVERIFY(editor.RegExChk->isEnabled());
}

void TestWordEditF::addWordReturnsTypedValues() {
    for (int mode : {int(pmMultiSearch), int(pmMultiReplace)}) {
        TMessageRecorder messages;
        TWordEditF editor(mode, false, NewWordDefaults(AppDef()));
        editor.show();
        editor.SearchE->setFocus();
        QTest::keyClicks(editor.SearchE, "ab");
        // Return in this multi-line field starts a new line and does not confirm the dialog, so
        // the keys "ab", Return and "c" give "ab\nc".
        QTest::keyClick(editor.SearchE, Qt::Key_Return);
        QTest::keyClicks(editor.SearchE, "c");
        if (mode == pmMultiReplace) {
            QTest::keyClicks(editor.SubMatchE, "b");
            QTest::keyClicks(editor.NewE, "x");
            QTest::mouseClick(editor.KeepCaseChk, Qt::LeftButton);
        }
        QTest::mouseClick(editor.OkBtn, Qt::LeftButton);
        QVERIFY(messages.All().empty());
        QVERIFY(editor.Result());
        // OK hides the editor but does not destroy it, so the values can still be read afterwards.
        QVERIFY(editor.isHidden());
        TWordObj item = editor.Values();
        QCOMPARE(ToQString(item.SearchText), QStringLiteral("ab\nc"));
        QVERIFY(item.RegularExpression);
        if (mode == pmMultiSearch) {
            // In search mode nothing can be typed as a replacement, and the item then carries the
            // search text as its replace text, with an empty sub match.
            QCOMPARE(item.ReplaceText, item.SearchText);
            QVERIFY(item.SubMatchText.empty());
        } else {
            QCOMPARE(ToQString(item.SubMatchText), QStringLiteral("b"));
            QCOMPARE(ToQString(item.ReplaceText), QStringLiteral("x"));
            QVERIFY(item.KeepCase);
        }
    }
}

// An empty message in the last column means that the entry is accepted.
void TestWordEditF::checks_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("message");
    const QString groupMsg =
        QStringLiteral("Wrong group number. Group number must be 0 or positive value.");
    const QString searchMsg = QStringLiteral("Please enter the search text.");
    // Both entries are wrong here. The group number is checked first, and its message is the only
    // one that appears.
    QTest::addRow("negative group before empty search") << ""
                                                        << "-3" << groupMsg;
    QTest::addRow("negative group") << "abc"
                                    << "-1" << groupMsg;
    QTest::addRow("empty search") << ""
                                  << "2" << searchMsg;
    // The search text is not trimmed before the check for emptiness, so a single blank is
    // something to search for.
    QTest::addRow("one blank is text") << " "
                                       << "0"
                                       << "";
    // A group number of five digits must come back whole, neither cut short nor limited.
    QTest::addRow("group 10000") << "a"
                                 << "10000"
                                 << "";
}

void TestWordEditF::checks() {
    QFETCH(QString, search);
    QFETCH(QString, group);
    QFETCH(QString, message);
    // The recorder is set up before OK is clicked, so that the message of a refused entry ends up
    // in it.
    TMessageRecorder messages;
    TWordEditF editor(pmMultiSearch, false, NewWordDefaults(AppDef()));
    editor.show();
    QTest::keyClicks(editor.SearchE, search);
    // The field already holds a number, and selecting it lets the typed one replace it; typing 2
    // behind a 0 would leave "02" in the field.
    editor.GroupE->Edit()->selectAll();
    QTest::keyClicks(editor.GroupE->Edit(), group);
    QTest::mouseClick(editor.OkBtn, Qt::LeftButton);
    if (message.isEmpty()) {
        QVERIFY(messages.All().empty());
        QVERIFY(editor.Result());
        QCOMPARE(editor.Values().GroupNo, group.toInt());
        QCOMPARE(ToQString(editor.Values().SearchText), search);
    } else {
        // The whole list is compared, so a second message would fail the test as well.
        QCOMPARE(messages.infos, std::vector<std::string>{message.toStdString()});
        // A refusal leaves the dialog open and without a result, so the user can correct the
        // entry.
        QVERIFY(!editor.Result());
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.GroupE->text(), group);  // entries are kept
    }
}

void TestWordEditF::editWordRegexStaysEnabled() {
    TWordObj item = NewWordDefaults(AppDef());
    item.SearchText = PL("old");
    item.RegularExpression = false;
    item.GroupNo = 7;
    // An edited item shows its own flag (a plain-text item stays plain text), and the
    // box can be switched either way.
    for (bool toggle : {false, true}) {
        TWordEditF editor(pmMultiReplace, true, item);
        // Shortcuts and keyboard focus work only in an active window, so showing the editor is not
        // enough here.
        QVERIFY(ShowActive(&editor));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Word"));
        QVERIFY(!editor.RegExChk->isChecked());
        QVERIFY(editor.RegExChk->isEnabled());
        QCOMPARE(editor.GroupE->text(), QStringLiteral("7"));
        if (toggle) {
            editor.RegExChk->setFocus();
            // Space switches the check box that has the focus.
            QTest::keyClick(editor.RegExChk, Qt::Key_Space);
        }
        // Alt+O is the shortcut of the OK button.
        QTest::keyClick(&editor, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(editor.Result());  // a button's shortcut clicks it a moment later
        // The item came in with the flag off, so the flag that comes out equals toggle: false when
        // the box was left alone, true when it was switched once.
        QCOMPARE(editor.Values().RegularExpression, toggle);
        QCOMPARE(editor.Values().GroupNo, 7);
    }
}

// With "Use regular expressions by default" off, Add Word makes a plain-text item
// ("3.5" could only be made by editing the item afterwards).
void TestWordEditF::addWordRegexFollowsTheOption() {
    // NewWordDefaults reads the option while the item is made, so it has to be off just for the
    // next line. It is put back before the first check, since a failed check leaves the function
    // at once and would pass the changed option on to later tests.
    AppDef().RegExUseChk = false;
    TWordEditF editor(pmMultiSearch, false, NewWordDefaults(AppDef()));
    AppDef().RegExUseChk = true;
    QVERIFY(ShowActive(&editor));
    QVERIFY(!editor.RegExChk->isChecked());
    QVERIFY(editor.RegExChk->isEnabled());
    editor.SearchE->setFocus();
    QTest::keyClicks(editor.SearchE, "3.5");
    QTest::keyClick(&editor, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(editor.Result());
    // As a regular expression "3.5" would also match "3x5", because the dot stands for any
    // character. That is why the flag matters for this text.
    QCOMPARE(ToQString(editor.Values().SearchText), QStringLiteral("3.5"));
    QVERIFY(!editor.Values().RegularExpression);
}

void TestWordEditF::listsMapToFlags() {
    TWordObj item = NewWordDefaults(AppDef());
    item.SearchText = PL("a");
    item.SearchStarter = true;
    item.SearchStopper = true;  // a starter wins over a stopper when read back
    item.NoMatchRequired = true;
    TWordEditF editor(pmMultiSearch, true, item);
    QVERIFY(ShowActive(&editor));
    // Two flags are set but the list can show a single entry, and entry 4 is the one for the
    // starter.
    QCOMPARE(editor.SingleOnMatching->currentIndex(), 4);
    QCOMPARE(editor.MatchReqC->currentIndex(), 2);
    // Pick with the keyboard: Alt+N focuses the on-matched list, Alt+Q the requirement.
    QTest::keyClick(&editor, Qt::Key_N, Qt::AltModifier);
    // The shortcut has to move the focus, since the following Up key is meant for this list.
    QCOMPARE(QApplication::focusWidget(), editor.SingleOnMatching);
    QTest::keyClick(editor.SingleOnMatching, Qt::Key_Up);  // 3: once per file + stop
    QTest::keyClick(&editor, Qt::Key_Q, Qt::AltModifier);
    // The list starts at entry 2, "No Match Required", so one step up reaches entry 1.
    QTest::keyClick(editor.MatchReqC, Qt::Key_Up);  // 1: "Match Required"
    QTest::keyClick(&editor, Qt::Key_G, Qt::AltModifier);
    // The key goes to whichever widget has the focus after Alt+G, because the group field is made
    // up of inner widgets and its edit takes the typing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);  // up-down 0 -> 1
    QTest::mouseClick(editor.OkBtn, Qt::LeftButton);
    TWordObj out = editor.Values();
    // Entry 3 of the list stands for two flags together, once per file and stop after the first
    // file.
    QVERIFY(out.OncePerFile && out.StopAfterFirstFile);
    // Picking another entry must also clear the stopper flag, which was set in the item although
    // the list did not show it.
    QVERIFY(!out.SearchStarter && !out.SearchStopper);
    // The two requirement flags exclude each other, so choosing the one clears the other.
    QVERIFY(out.MatchRequired && !out.NoMatchRequired);
    QCOMPARE(out.GroupNo, 1);
}

// The field number counts from 1: search text, sub match, replacement. The token goes to the end
// of the text that is already there, with nothing in between, so "ab" becomes "ab@svCURRENTYEAR".
void TestWordEditF::sysVarAppendsToken_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::addRow("replace ab + Current Year") << "ab" << 3 << "Current DateTime"
                                               << "Current Year"
                                               << "ab@svCURRENTYEAR";
    QTest::addRow("empty replace") << "" << 3 << "Current DateTime"
                                   << "Current Year"
                                   << "@svCURRENTYEAR";
    QTest::addRow("search + File Extension") << "x\ny" << 1 << "File Informations"
                                             << "File Extension"
                                             << "x\ny@svFILEEX";
    QTest::addRow("sub match + Full File Name") << "s" << 2 << "File Informations"
                                                << "Full File Name"
                                                << "s@svFULLFILENAME";
}

void TestWordEditF::sysVarAppendsToken() {
    QFETCH(QString, start);
    QFETCH(int, field);
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    TWordEditF editor(pmMultiReplace, false, NewWordDefaults(AppDef()));
    editor.show();
    // Fields and labels stand in the same order, so field - 1 picks the label together with the
    // text box it fills.
    QPlainTextEdit* fields[] = {editor.SearchE, editor.SubMatchE, editor.NewE};
    QToolButton* labels[] = {editor.SysVarL1, editor.SysVarL2, editor.SysVarL3};
    fields[field - 1]->setPlainText(start);
    QTest::mouseClick(labels[field - 1], Qt::LeftButton);
    // The click returns while the menu is open, so the test can wait for the menu here and then
    // look into it.
    QTRY_VERIFY(editor.SysVarPUP->isVisible());
    // The menu opens at the label's left edge, just below it.
    QPoint below = labels[field - 1]->mapToGlobal(QPoint(0, labels[field - 1]->height()));
    QCOMPARE(editor.SysVarPUP->pos(), below);
    // The entry is looked up in its submenu by caption. Both checks for null give a failed test
    // instead of a crash when a caption changes.
    QMenu* sub = nullptr;
    for (QAction* a : editor.SysVarPUP->actions())
        if (a->text() == menu) sub = a->menu();
    QVERIFY(sub);
    QAction* chosen = nullptr;
    for (QAction* a : sub->actions())
        if (a->text() == entry) chosen = a;
    QVERIFY(chosen);
    // Triggering the action directly does not close the menu as a click on it would, so the menu
    // is closed by hand.
    chosen->trigger();
    editor.SysVarPUP->close();
    QCOMPARE(fields[field - 1]->toPlainText(), expected);
    // The menu serves all three fields, so the token must reach the one whose label was clicked
    // and leave the other two empty.
    for (int i = 0; i < 3; ++i)
        if (i != field - 1) QVERIFY(fields[i]->toPlainText().isEmpty());
}

void TestWordEditF::hexConversions_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    // Blanks between the pairs are skipped; 41, 42 and 43 are the codes of A, B and C.
    QTest::addRow("pairs with blanks") << "41 42 43"
                                       << "ABC";
    // A digit without a partner is taken as a value of its own, so "4" gives the character with
    // code 4.
    QTest::addRow("single digit") << "4" << QString(QChar(4));
    QTest::addRow("lower case read") << "4a" << "J";
    // Upper and lower case digits may be mixed: 20 is the blank, and c4 and C4 both give the same
    // letter.
    QTest::addRow("mixed case") << "41 42 43 20 c4 C4" << QStringLiteral("ABC \u00c4\u00c4");
    QTest::addRow("line breaks dropped") << "41\n42"
                                         << "AB";
    // A byte above 7F is one character of the code page, so E9 alone makes a whole letter.
    QTest::addRow("code page byte") << "E9" << QString(QChar(0xE9));
}

void TestWordEditF::hexConversions() {
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QCOMPARE(ToQString(THexDataF::HexToText(hex)), text);
    // The way back writes two digits for each byte and no blanks: A is 41 and B is 42, which gives
    // "4142". This line and the next do not depend on the table row.
    QCOMPARE(THexDataF::TextToHex(PL("AB")), QStringLiteral("4142"));
    // The accented letter becomes the single byte E9 and not the two bytes C3 A9 that UTF-8 would
    // use, and the digits are written in upper case.
    QCOMPARE(THexDataF::TextToHex(FromQString(QStringLiteral("\u00e9"))), QStringLiteral("E9"));
}

void TestWordEditF::hexDialogFromEditor() {
    TWordEditF editor(pmMultiReplace, false, NewWordDefaults(AppDef()));
    editor.show();
    editor.NewE->setPlainText(QStringLiteral("AB"));
    QString shown;
    // The steps are registered ahead of the click on the label, because that click does not return
    // until the hex dialog is closed.
    OnNextModal<THexDataF>([&](THexDataF* hex) {
        // The text is kept in a variable of the test, since the dialog is closed by the time it is
        // compared.
        shown = hex->HexMemo1->toPlainText();
        QCOMPARE(hex->windowTitle(), QStringLiteral("Hex data input form"));
        // The dialog opens with the field's text as hex, so without clearing it the typed digits
        // would join the 4142 already there.
        hex->HexMemo1->clear();
        QTest::keyClicks(hex->HexMemo1, "41 42 43");
        QTest::mouseClick(hex->OkBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(editor.HexLbl3, Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("4142"));
    QCOMPARE(editor.NewE->toPlainText(), QStringLiteral("ABC"));

    // Escape in the hex dialog leaves the field as it was.
    OnNextModal<THexDataF>([&](THexDataF* hex) {
        // 44 is the code of D, so a D in the field afterwards would show that the cancelled entry
        // had been taken over.
        QTest::keyClicks(hex->HexMemo1, "44");
        QTest::keyClick(hex->HexMemo1, Qt::Key_Escape);
    });
    QTest::mouseClick(editor.HexLbl3, Qt::LeftButton);
    QCOMPARE(editor.NewE->toPlainText(), QStringLiteral("ABC"));
}

void TestWordEditF::escapeAndCloseCancel() {
    TWordEditF editor(pmMultiSearch, false, NewWordDefaults(AppDef()));
    editor.show();
    QTest::keyClicks(editor.SearchE, "abc");
    // Escape with Shift held must not close the editor; the plain key does so two lines further
    // on.
    QTest::keyClick(editor.SearchE, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(editor.isVisible());
    QTest::keyClick(editor.SearchE, Qt::Key_Escape);
    QVERIFY(editor.isHidden());
    QVERIFY(!editor.Result());

    // Closing the window is a separate way out and gets an editor of its own. It has to count as a
    // cancel too, although there is text that OK would accept.
    TWordEditF closed(pmMultiSearch, false, NewWordDefaults(AppDef()));
    closed.show();
    QTest::keyClicks(closed.SearchE, "abc");
    closed.close();
    QVERIFY(!closed.Result());
}

void TestWordEditF::scopeChangeOnlyWhenEditorConfirmed() {
    TWordObj item = NewWordDefaults(AppDef());
    item.SearchText = PL("abc");
    for (bool confirm : {false, true}) {
        // EditWord writes its result into the item passed to it, so each round works on a fresh
        // copy and keeps the first one for comparison.
        TWordObj edited = item;
        // The two dialogs are nested: the steps for the format dialog are registered once the
        // editor is up and before the button that opens it is clicked.
        OnNextModal<TWordEditF>([confirm](TWordEditF* editor) {
            OnNextModal<TFileFormatSelF>([](TFileFormatSelF* format) {
                // Kind 2 with the values 3 and 9 is what a confirmed item must hold as ScopeKind,
                // ScopeValue1 and ScopeValue2.
                format->Kinds[2]->click();
                format->Fields[2][0]->setText(QStringLiteral("3"));
                format->Fields[2][1]->setText(QStringLiteral("9"));
                QTest::mouseClick(format->SaveBtn, Qt::LeftButton);
            });
            QTest::mouseClick(editor->FileFormatOptBtn, Qt::LeftButton);
            // The format dialog is saved in both rounds, and just this button differs. The saved
            // scope therefore has to wait in the editor until the editor itself is confirmed.
            QTest::mouseClick(confirm ? editor->OkBtn : editor->CancelBtn, Qt::LeftButton);
        });
        bool result = EditWord(pmMultiSearch, edited);
        QCOMPARE(result, confirm);
        if (confirm) {
            QCOMPARE(edited.ScopeKind, 2);
            QCOMPARE(edited.ScopeValue1, 3);
            QCOMPARE(edited.ScopeValue2, 9);
        } else {
            // After a cancel the whole item must equal the original, not just its scope.
            QCOMPARE(edited, item);
        }
    }
}

// The tests need widgets, so main has to create a QApplication, which this macro does before it
// runs them.
QTEST_MAIN(TestWordEditF)
#include "tst_WordEditF.moc"
