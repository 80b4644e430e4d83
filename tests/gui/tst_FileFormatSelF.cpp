// The file format options dialog: kinds, values and the CSV separator.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "app/DialogServices.h"
#include "app/FileFormatSelF.h"
#include "text/QtText.h"

namespace {
// Compared as a whole with the recorded message, so it must match the dialog's text letter for
// letter.
const std::string kSepMessage =
    "\"Seperate Character for csv formats\" length error.(only 1 character length).";
}

// Each test fills the dialog from a TFileFormatValues, works its public controls and reads the
// outcome from Result() and Values(). The service test does the same through EditFileFormat. The
// kind number is the index into both Kinds and Fields.
class TestFileFormatSelF : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithValuesAndEnablesOnlyTheKind();
    void confirmUnchangedKeepsValues();
    void switchingToNormalClearsValues();
    void separator_data();
    void separator();
    void typedNumbersAreReadLeniently();
    void cancelKeepsEverything();
    void serviceArgumentOrder();
};

void TestFileFormatSelF::opensWithValuesAndEnablesOnlyTheKind() {
    // The order is kind, the four scope values, then the separator.
    TFileFormatValues in{4, 2, 5, 10, 3, PL(";")};
    TFileFormatSelF dialog(in);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File Format Options"));
    QVERIFY(dialog.Kinds[4]->isChecked());
    QCOMPARE(dialog.Kinds[4]->text(), QStringLiteral("By Specifying Line and Column Range"));
    QStringList shown;
    for (QLineEdit* e : dialog.Fields[4]) shown << e->text();
    QCOMPARE(shown, (QStringList{"2", "5", "10", "3"}));
    QCOMPARE(dialog.Fields[4][0]->objectName(), QStringLiteral("SatirSutun1"));
    for (int kind = 1; kind < TFileFormatSelF::kKinds; ++kind)
        for (QLineEdit* e : dialog.Fields[kind]) {
            QCOMPARE(e->isEnabled(), kind == 4);
            // The four values belong to kind 4 alone; the fields of the other kinds show 0 instead
            // of repeating them.
            if (kind != 4) QCOMPARE(e->text(), QStringLiteral("0"));
        }
    QVERIFY(!dialog.CSVCharacter->isEnabled());
    // Kind 6 has a separator and kind 4 has none, so one click must enable the separator box and
    // move the enabled fields from one kind to the other.
    dialog.Kinds[6]->click();
    QVERIFY(dialog.CSVCharacter->isEnabled());
    QVERIFY(dialog.Fields[6][0]->isEnabled());
    QVERIFY(!dialog.Fields[4][0]->isEnabled());
    QCOMPARE(dialog.CSVCharacter->count(), 5);
}

void TestFileFormatSelF::confirmUnchangedKeepsValues() {
    TFileFormatValues in{4, 2, 5, 10, 3, PL(";")};
    TFileFormatSelF dialog(in);
    QVERIFY(ShowActive(&dialog));
    // Alt+O is a shortcut of the button and needs an active window, which is why the dialog is not
    // merely shown.
    QTest::keyClick(&dialog, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(dialog.Result());
    QCOMPARE(dialog.Values(), in);
}

void TestFileFormatSelF::switchingToNormalClearsValues() {
    TFileFormatSelF dialog({4, 2, 5, 10, 3, PL(";")});
    dialog.show();
    dialog.Kinds[0]->setFocus();
    // A radio button reacts on its indicator and caption, not across its full width, so the click
    // aims near the left edge instead of at the centre.
    QTest::mouseClick(dialog.Kinds[0], Qt::LeftButton, {},
                      QPoint(8, dialog.Kinds[0]->height() / 2));
    QTest::mouseClick(dialog.SaveBtn, Qt::LeftButton);
    // The numbers 2, 5, 10 and 3 fall back to 0 while the separator stays.
    QCOMPARE(dialog.Values(), (TFileFormatValues{0, 0, 0, 0, 0, PL(";")}));
}

void TestFileFormatSelF::separator_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("startSep");
    QTest::addColumn<QString>("typed");  // "#n" picks list entry n
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("resultSep");
    // The list shows a name for characters that cannot be seen: the entry reads TAB, but the value
    // returned is the tab character itself.
    QTest::addRow("TAB picked") << 6 << ";"
                                << "#2" << true << "\t";
    QTest::addRow("SPACE picked") << 5 << ";"
                                  << "#3" << true << " ";
    QTest::addRow("bar typed") << 6 << ";"
                               << "|" << true << "|";
    QTest::addRow("empty entry picked") << 6 << ";"
                                        << "#4" << false << "";
    // Kind 2 uses no separator, so an emptied box raises no message and the "," passed in comes
    // back.
    QTest::addRow("non-CSV kind ignores empty") << 2 << ","
                                                << "" << true << ",";
    // These last two columns describe the first click. The test replaces them once the text has
    // been corrected to "=".
    QTest::addRow("two characters passed in") << 7 << "ab"
                                              << "=" << false << "";
}

void TestFileFormatSelF::separator() {
    QFETCH(int, kind);
    QFETCH(QString, startSep);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, resultSep);
    // Created ahead of the dialog, so that it collects the messages the dialog raises.
    TMessageRecorder messages;
    TFileFormatSelF dialog({kind, 0, 0, 0, 0, FromQString(startSep)});
    dialog.show();
    QCOMPARE(dialog.CSVCharacter->currentText(), startSep);
    if (typed.startsWith('#')) {
        // "#2" becomes index 2, the TAB entry.
        dialog.CSVCharacter->setCurrentIndex(typed.mid(1).toInt());
    } else if (QTest::currentDataTag() == QByteArray("two characters passed in")) {
        // The passed-in text blocks "&Ok" until it is corrected.
        QTest::mouseClick(dialog.SaveBtn, Qt::LeftButton);
        QCOMPARE(messages.infos, std::vector<std::string>{kSepMessage});
        messages.Clear();
        // Typing replaces the selected text; without the selection "=" would be added to "ab".
        dialog.CSVCharacter->lineEdit()->selectAll();
        QTest::keyClicks(dialog.CSVCharacter, typed);
        accepted = true;
        resultSep = typed;
    } else {
        dialog.CSVCharacter->lineEdit()->selectAll();
        // An empty string sends no keys, so the selected text has to be deleted explicitly.
        if (typed.isEmpty())
            QTest::keyClick(dialog.CSVCharacter->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(dialog.CSVCharacter->lineEdit(), typed);
    }
    QTest::mouseClick(dialog.SaveBtn, Qt::LeftButton);
    QCOMPARE(dialog.Result(), accepted);
    if (accepted) {
        QVERIFY(messages.All().empty());
        QCOMPARE(ToQString(dialog.Values().CsvSeparator), resultSep);
    } else {
        // A refusal gives exactly one message and leaves the dialog open for correction.
        QCOMPARE(messages.infos, std::vector<std::string>{kSepMessage});
        QVERIFY(dialog.isVisible());
    }
}

void TestFileFormatSelF::typedNumbersAreReadLeniently() {
    TFileFormatSelF dialog({1, 0, 0, 0, 0, PL(";")});
    dialog.show();
    dialog.Fields[1][0]->selectAll();
    QTest::keyClicks(dialog.Fields[1][0], "1x2");
    dialog.Fields[1][1]->selectAll();
    QTest::keyClicks(dialog.Fields[1][1], "-4");
    QTest::mouseClick(dialog.SaveBtn, Qt::LeftButton);
    // The letter in "1x2" does not spoil the number: the digits around it are read as 12. A
    // leading minus sign is kept.
    QCOMPARE(dialog.Values().ScopeValue1, 12);
    QCOMPARE(dialog.Values().ScopeValue2, -4);
}

void TestFileFormatSelF::cancelKeepsEverything() {
    TFileFormatSelF dialog({3, 1, 2, 0, 0, PL(";")});
    dialog.show();
    // The kind is changed first, so that Escape has something to discard.
    dialog.Kinds[0]->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.Result());
    QVERIFY(dialog.isHidden());
}

void TestFileFormatSelF::serviceArgumentOrder() {
    // Four different numbers make a swapped argument show up. The service takes v4 before v2 and
    // v3, while the dialog shows them as 1, 2, 3, 4.
    int32_t kind = 7, v1 = 1, v2 = 2, v3 = 3, v4 = 4;
    PString sep = PL("\t");
    // Must be set up before EditFileFormat is called, because that call does not return until the
    // dialog closes.
    OnNextModal<TFileFormatSelF>([](TFileFormatSelF* d) {
        QCOMPARE(d->CSVCharacter->currentText(), QStringLiteral("TAB"));
        QStringList shown;
        for (QLineEdit* e : d->Fields[7]) shown << e->text();
        QCOMPARE(shown, (QStringList{"1", "2", "3", "4"}));
        d->Fields[7][3]->setText(QStringLiteral("8"));
        d->CSVCharacter->setCurrentIndex(1);
        QTest::mouseClick(d->SaveBtn, Qt::LeftButton);
    });
    // The arguments are passed by reference and hold the edited values afterwards: v4 goes from 4
    // to 8 and the tab becomes a comma.
    QVERIFY(EditFileFormat(kind, v1, sep, v4, v2, v3));
    QCOMPARE((QList<int>{kind, v1, v2, v3, v4}), (QList<int>{7, 1, 2, 3, 8}));
    QCOMPARE(ToQString(sep), QStringLiteral(","));

    // Closing the window counts as cancelling: the call returns false and v4 keeps the 8 from the
    // first round.
    OnNextModal<TFileFormatSelF>([](TFileFormatSelF* d) { d->close(); });
    QVERIFY(!EditFileFormat(kind, v1, sep, v4, v2, v3));
    QCOMPARE(v4, 8);
}

QTEST_MAIN(TestFileFormatSelF)
#include "tst_FileFormatSelF.moc"
