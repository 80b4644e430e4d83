// The options dialog: filling from the settings, the checks on "Save & Close" and
// the record it saves. Settings files live in a private folder of the test.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include "DialogTestSupport.h"
#include "TempDir.h"
#include "app/DialogServices.h"
#include "app/GuiDateTime.h"
#include "app/PrmF.h"
#include "model/AppDefRec.h"
#include "model/AppSettings.h"
#include "text/QtText.h"

// Drives the real dialog through its widgets: a test builds it from a settings record, edits
// fields, clicks "Save & Close" and inspects the outcome. Most tests pass Capture() as the save
// step, so the record lands in the saved field and the settings stay untouched. Two tests go
// through ShowOptions instead, which writes the shared AppDef() record. As both saved and AppDef()
// outlive a test, init() resets them before each test function and data row.
class TestPrmF : public QObject {
    Q_OBJECT

public:
    // Captures the record handed to the save step.
    TPrmF::TSaver Capture() {
        // The lambda keeps a pointer to this test object. Returning true reports a successful
        // save, after which the dialog hides.
        return [this](const TAppDefRec& r) {
            saved = r;
            return true;
        };
    }
    // Empty means that the save step was not reached, which is how the tests tell a refused or
    // abandoned save from a finished one.
    std::optional<TAppDefRec> saved;

private Q_SLOTS:
    void init() {
        saved.reset();
        AppDef() = DefaultAppDefRec();
    }
    void fillsFromSettings();
    void maxFileSize_data();
    void maxFileSize();
    void customSizes_data();
    void customSizes();
    void presetSizeRoundTrip();
    void customDates();
    void browseCancelEmptiesField();
    void closeDoesNotSave();
    void saveThroughSettings();
    void searchThreads();
};

// Gives chosen fields values unlike the defaults and checks that they reach the widgets, while the
// fields left alone show their default.
void TestPrmF::fillsFromSettings() {
    TAppDefRec s = DefaultAppDefRec();
    s.MinFileSize = 4096;
    // Option 7 is the custom choice for sizes, as it is for dates on the next line; it makes the
    // group with the limits visible.
    s.FileSizeOption = 7;
    s.DateOption = 7;
    s.MaxDate = ToDateTime(QDate(2010, 5, 6), QTime(7, 8, 9));
    s.GenMaxFileSize = 100;
    s.CaseSensChk = true;
    TPrmF d(s, nullptr, Capture());
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(d.Pages->count(), 4);
    QCOMPARE(Plain(d.SaveBtn->text()), QStringLiteral("Save & Close"));
    QCOMPARE(d.MaxFileSizeE->text(), QStringLiteral("100"));
    QVERIFY(d.CaseSens1->isChecked() && d.OnExitAskSave1->isChecked());
    QCOMPARE(d.WarmBeforeOpenPtr1->text(), QStringLiteral("*.exe;*.bat"));
    QVERIFY(!d.RegExAnchoredChk1->isVisibleTo(&d));
    // Widgets on a tab that is not current report isVisible() as false, so the page is switched
    // before the groups are checked.
    d.Pages->setCurrentIndex(1);
    QVERIFY(d.CustomFileSizeG->isVisible() && d.CustomFileModifyG->isVisible());
    // A limit other than 0 ticks its box. MinFileSize is 4096 here, while the upper limit is left
    // at its default and shows 0 with the box clear.
    QVERIFY(d.CustomFileSizeBiggerChk->isChecked());
    QCOMPARE(d.CustomFileSizeBiggerE->text(), QStringLiteral("4096"));
    QVERIFY(!d.CustomFileSizeSmallerChk->isChecked());
    QCOMPARE(d.CustomFileSizeSmallerE->text(), QStringLiteral("0"));
    QVERIFY(!d.FileModifyAfterChk->isChecked());
    QCOMPARE(d.FileModifyAfterDate->date(), QDate::currentDate());  // 0 shows today
    // The same rule for dates: MaxDate was set and ticks "before", while MinDate was left alone
    // and its box stays clear.
    QVERIFY(d.FileModifyBeforeChk->isChecked());
    QCOMPARE(d.FileModifyBeforeDate->date(), QDate(2010, 5, 6));
    QCOMPARE(d.FileModifyBeforeTime->time(), QTime(7, 8, 9));
    // Choosing a preset hides the custom limits again.
    d.FileSizeR->button(1)->click();
    QVERIFY(!d.CustomFileSizeG->isVisible());
    d.Pages->setCurrentIndex(2);
    QCOMPARE(d.DirE->text(), ToQString(DefaultSourceFolder()));
    QCOMPARE(d.InMaskE->text(), QStringLiteral("*.*"));
}

// The accepted range is 1 to 1649, so the rows stand on both sides of each end. An empty error
// means the save goes through; stored is compared in that case alone, and its 0 in the failing
// rows is a filler.
void TestPrmF::maxFileSize_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("stored");
    QTest::addRow("1649 saves") << "1649"
                                << "" << 1649;
    QTest::addRow("1 saves") << "1"
                             << "" << 1;
    QTest::addRow("1650") << "1650"
                          << "Max filesize must be less than 1650" << 0;
    QTest::addRow("0") << "0"
                       << "Max filesize must be up to 0" << 0;
    QTest::addRow("-5") << "-5"
                        << "Max filesize must be up to 0" << 0;
    // The letter is dropped and the digits around it join up: "1x0" is stored as 10 with no
    // message.
    QTest::addRow("lenient text") << "1x0"
                                  << "" << 10;
}

void TestPrmF::maxFileSize() {
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(int, stored);
    // Set up before the dialog, so that messages raised during the save are collected here.
    TMessageRecorder messages;
    TPrmF d(AppDef(), nullptr, Capture());
    d.show();
    // The field already holds a number; selecting it makes the typed keys replace it instead of
    // adding to it.
    d.MaxFileSizeE->selectAll();
    // Typed key by key rather than set as text, so the input passes through the field as a user's
    // would.
    QTest::keyClicks(d.MaxFileSizeE, typed);
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    if (error.isEmpty()) {
        QVERIFY(messages.All().empty());
        QVERIFY(saved.has_value());
        QCOMPARE(saved->GenMaxFileSize, stored);
        QVERIFY(d.isHidden());
    } else {
        // Comparing the whole list proves that there was exactly one message.
        QCOMPARE(messages.errors, std::vector<std::string>{error.toStdString()});
        QVERIFY(!saved.has_value());
        QVERIFY(d.isVisible());
        // After a refusal the dialog stays open with the typed text unchanged, ready to be
        // corrected.
        QCOMPARE(d.MaxFileSizeE->text(), typed);
    }
}

void TestPrmF::customSizes_data() {
    QTest::addColumn<QString>("bigger");
    QTest::addColumn<QString>("smaller");
    QTest::addColumn<QString>("error");
    // Both numbers are valid alone, but 100 is not below 50, so the order check refuses them.
    QTest::addRow("100 and 50")
        << "100"
        << "50"
        << "Error ! Check file sizes (\"This size or bigger\"<\"This size or smaller\").";
    QTest::addRow("0 and 50") << "0"
                              << "50"
                              << "";
    QTest::addRow("negative") << "-1"
                              << "50"
                              << "Error ! Check file sizes (\"This size or bigger\">=0).";
    // 5 and -50 are also in the wrong order, yet the message is about the sign: the sign check
    // comes before the order check.
    QTest::addRow("negative smaller") << "5"
                                      << "-50"
                                      << "Error ! Check file sizes (\"This size or smaller\">=0).";
}

void TestPrmF::customSizes() {
    QFETCH(QString, bigger);
    QFETCH(QString, smaller);
    QFETCH(QString, error);
    TMessageRecorder messages;
    TPrmF d(AppDef(), nullptr, Capture());
    d.show();
    d.Pages->setCurrentIndex(1);
    // The limits belong to option 7, so it is chosen first, which also shows their group.
    d.FileSizeR->button(7)->click();
    QVERIFY(d.CustomFileSizeG->isVisible());
    d.CustomFileSizeBiggerE->setText(bigger);
    d.CustomFileSizeSmallerE->setText(smaller);
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    if (!error.isEmpty()) {
        QCOMPARE(messages.errors, std::vector<std::string>{error.toStdString()});
        QVERIFY(!saved.has_value());
        // A refused save leaves no record, so there is nothing more to compare.
        return;
    }
    QVERIFY(saved.has_value());
    QCOMPARE(saved->FileSizeOption, 7);
    QCOMPARE(saved->MinFileSize, bigger.toLongLong());
    QCOMPARE(saved->MaxFileSize, smaller.toLongLong());
}

// A preset is stored both as its option number and as size limits; a second dialog built from that
// record must select the same button.
void TestPrmF::presetSizeRoundTrip() {
    TPrmF d(AppDef(), nullptr, Capture());
    d.show();
    d.FileSizeR->button(6)->click();  // "Over 1 MB"
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    QVERIFY(saved.has_value());
    QCOMPARE(saved->FileSizeOption, 6);
    QCOMPARE(saved->MinFileSize, 0);
    // The limit of 1 MB is kept in bytes: 1024 * 1024 = 1048576.
    QCOMPARE(saved->MaxFileSize, 1048576);
    TPrmF again(*saved, nullptr, Capture());
    QCOMPARE(again.FileSizeR->checkedId(), 6);
}

void TestPrmF::customDates() {
    TPrmF d(AppDef(), nullptr, Capture());
    d.show();
    d.Pages->setCurrentIndex(1);
    d.FileModifyR->button(7)->click();
    QVERIFY(d.CustomFileModifyG->isVisible());
    // With the box clear, MinDate is saved as 0 whatever date the field beside it shows.
    d.FileModifyAfterChk->setChecked(false);
    d.FileModifyBeforeChk->setChecked(true);
    d.FileModifyBeforeDate->setDate(QDate(2020, 2, 29));
    d.FileModifyBeforeTime->setTime(QTime(18, 0));
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    QVERIFY(saved.has_value());
    QCOMPARE(saved->DateOption, 7);
    QCOMPARE(saved->MinDate, 0.0);
    QCOMPARE(saved->MaxDate, ToDateTime(QDate(2020, 2, 29), QTime(18, 0)));

    // Cleared so that the checks below cannot pass on the first dialog's record.
    saved.reset();
    TPrmF today(AppDef(), nullptr, Capture());
    today.show();
    today.FileModifyR->button(7)->click();
    // The ticked box is left behind on purpose: once a preset is chosen, both dates must be saved
    // as 0 even though this box was ticked.
    today.FileModifyAfterChk->setChecked(true);
    today.FileModifyR->button(2)->click();  // "Today"
    QTest::mouseClick(today.SaveBtn, Qt::LeftButton);
    QCOMPARE(saved->DateOption, 2);
    QCOMPARE(saved->MinDate, 0.0);
    QCOMPARE(saved->MaxDate, 0.0);
}

void TestPrmF::browseCancelEmptiesField() {
    PString answer;
    // The handler reads answer by reference at the time of the call, so changing the variable
    // changes what the next browse returns.
    SetSelectDirHandler([&](const PString&) { return answer; });
    TPrmF d(AppDef(), nullptr, Capture());
    d.show();
    d.Pages->setCurrentIndex(2);
    answer = PL("/chosen");
    QTest::mouseClick(d.DestBtn1, Qt::LeftButton);
    QCOMPARE(d.DestE1->text(), QStringLiteral("/chosen"));  // no separator added
    // An empty answer stands for a cancelled choice, and it clears the field instead of keeping
    // the old folder.
    answer.clear();
    QTest::mouseClick(d.DirBtn, Qt::LeftButton);
    QCOMPARE(d.DirE->text(), QString());
    QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    // The handler refers to the local answer, so it has to be removed before this function ends.
    SetSelectDirHandler({});
    QVERIFY(saved.has_value());
    // An empty source folder does not stop the save.
    QVERIFY(saved->SourceDir.empty());
    QCOMPARE(ToQString(saved->DestDir), QStringLiteral("/chosen"));
}

void TestPrmF::closeDoesNotSave() {
    // Three ways out: Escape in a field, Alt+C and closing the window. saved is not reset between
    // them, so a record from any pass would still be noticed.
    for (int how = 0; how < 3; ++how) {
        TPrmF d(AppDef(), nullptr, Capture());
        // Key presses and Alt shortcuts need the active window.
        QVERIFY(ShowActive(&d));
        d.MaxFileSizeE->setText(QStringLiteral("9"));
        if (how == 0) QTest::keyClick(d.MaxFileSizeE, Qt::Key_Escape);
        if (how == 1) QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier);
        if (how == 2) d.close();
        QTRY_VERIFY(d.isHidden());
        QVERIFY(!saved.has_value());
    }
}

void TestPrmF::saveThroughSettings() {
    // The real save step: a successful save copies the record into the settings,
    // keeping the word delimiters and the keep-case default.
    TMessageRecorder messages;
    AppDef().KeepCaseDefault = true;
    // Registered before ShowOptions(), which does not return until the dialog has closed; the
    // function does the user's part meanwhile.
    OnNextModal<TPrmF>([](TPrmF* d) {
        d->Pages->setCurrentIndex(3);
        d->RegExMultiLineChk1->setChecked(true);
        d->MaxFileSizeE->setText(QStringLiteral("100"));
        d->OleChk->setChecked(false);
        QTest::mouseClick(d->SaveBtn, Qt::LeftButton);
    });
    // True means that the dialog was left by a successful save.
    QVERIFY(ShowOptions());
    QVERIFY(messages.All().empty());
    QCOMPARE(AppDef().GenMaxFileSize, 100);
    QVERIFY(AppDef().RegExMultiLineChk);
    QVERIFY(!AppDef().UseOLEAutomation);
    QVERIFY(AppDef().KeepCaseDefault);
    QCOMPARE(AppDef().WordDelimiters, DefaultWordDelimiters());
}

void TestPrmF::searchThreads() {
    // 0 is shown as one per core; the value typed is saved to the settings file and
    // read back from it.
    TAppDefRec s = DefaultAppDefRec();
    {
        // Neither this dialog nor the next one is shown; the field is filled on construction.
        TPrmF d(s, nullptr, Capture());
        QCOMPARE(d.SearchThreadsE->value(), 0);
        QCOMPARE(d.SearchThreadsE->text(), QStringLiteral("One per core"));
        QCOMPARE(d.SearchThreadsE->minimum(), 0);
        QCOMPARE(d.SearchThreadsE->maximum(), 64);
    }
    s.SearchWorkers = 6;
    TPrmF shown(s, nullptr, Capture());
    QCOMPARE(shown.SearchThreadsE->text(), QStringLiteral("6"));

    TMessageRecorder messages;
    OnNextModal<TPrmF>([](TPrmF* d) {
        d->SearchThreadsE->setFocus();
        d->SearchThreadsE->selectAll();
        // Two digits typed over the selected text: 12 has to replace the "One per core" text,
        // which stands for 0.
        QTest::keyClicks(d->SearchThreadsE, QStringLiteral("12"));
        QTest::mouseClick(d->SaveBtn, Qt::LeftButton);
    });
    QVERIFY(ShowOptions());
    QVERIFY(messages.All().empty());
    QCOMPARE(AppDef().SearchWorkers, 12);
    // A fresh record whose thread count is 0, as checked above, so 12 can come from the settings
    // file alone.
    TAppDefRec read = DefaultAppDefRec();
    // Problems met while loading would go to the same recorder, which is checked once more below.
    LoadSettings(read, messages);
    QCOMPARE(read.SearchWorkers, 12);
    QVERIFY(messages.All().empty());
}

int main(int argc, char** argv) {
    // Settings go to a private folder, never to the user's.
    TempDir config;
    // Set before the application object exists and before any settings are read. config is
    // declared first and so destroyed last, which keeps the folder in place for the whole run.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path().string()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestPrmF test;
    // The result is the number of failed tests, so the process ends with 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PrmF.moc"
