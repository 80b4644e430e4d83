// The message form and the AskUser / ShowInfo services.

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "DialogTestSupport.h"
#include "app/DialogServices.h"
#include "widgets/GuiUserMessages.h"
#include "widgets/MsgShowF.h"
#include "widgets/ShellOpen.h"

// Checks the message form first on its own, then run as a modal dialog, and last through the
// services that ask and inform the user. The form's buttons start disabled and wake after a delay,
// so the tests poll for an enabled button before they press it. A modal call blocks until the form
// closes, so its handler is registered with OnNextModal beforehand. Answers are numbered 1 for
// yes, 2 for no and 3 for cancel. Where a TMessageRecorder is alive, it receives the messages and
// no form has to be answered.
class TestMsgShowF : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsByKind_data();
    void buttonsByKind();
    void keysWaitForTheButtons();
    void answers_data();
    void answers();
    void closeBoxAnswersCancel();
    void escapeOnlyOnceAwake();
    void servicesGoThroughUserMessages();
    void guiMessagesUseTheForm();
    void askDefaultNoAnswersNoOnEnter();
    void failedShellOpenNamesTheFile();
};

void TestMsgShowF::buttonsByKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("visible");
    // The single OK button is BtnYes with another text, as guiMessagesUseTheForm also checks.
    QTest::addRow("kind 0") << 0 << QStringList{"OK"};
    QTest::addRow("kind 3") << 3 << QStringList{"YES", "NO", "CANCEL"};
}

void TestMsgShowF::buttonsByKind() {
    QFETCH(int, kind);
    QFETCH(QStringList, visible);
    TMsgShowF form;
    form.SetKind(kind);
    form.SetMessage(QStringLiteral("Do you want to save this project ?"));
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("WARNING"));
    QCOMPARE(form.MsgLbl->text(), QStringLiteral("Do you want to save this project ?"));
    QStringList shown;
    for (QPushButton* b : {form.BtnYes, form.BtnNo, form.BtnCancel}) {
        // No events are processed between show and this loop, so the wake-up delay can't have
        // ended yet.
        QVERIFY(!b->isEnabled());
        // A child widget counts as visible only while its form is shown, so show has to come
        // before this.
        if (b->isVisible()) shown << b->text();
    }
    QCOMPARE(shown, visible);
    if (kind == 0) QCOMPARE(form.BtnYes->x(), 180);
    // With kind 0 the other two buttons are hidden and their places don't matter.
    QVERIFY((form.BtnYes->x() < form.BtnNo->x() && form.BtnNo->x() < form.BtnCancel->x()) ||
            kind == 0);
    QTRY_VERIFY(form.BtnYes->isEnabled());
    QCOMPARE(QApplication::focusWidget(), form.BtnYes);
}

void TestMsgShowF::keysWaitForTheButtons() {
    TMsgShowF form;
    form.SetKind(3);
    // The form must be the active window, or there would be no focus widget to receive the Enter
    // key below.
    QVERIFY(ShowActive(&form));
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(&form, Qt::Key_Return);
    QTest::keyClick(&form, Qt::Key_Escape);
    // Proves that both keys arrived during the delay; on a machine too slow for that, the test
    // stops here.
    QVERIFY(clock.elapsed() < TMsgShowF::kDelayMs);
    // Waits past the delay, so a key that was stored and handled late would also show up.
    QTest::qWait(TMsgShowF::kDelayMs + 100);
    QVERIFY(form.isVisible());
    // Cancel is the answer the form holds until a button or key gives another.
    QCOMPARE(form.Answer(), int(TMsgShowF::kCancel));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form.Answer(), int(TMsgShowF::kYes));
    // The form closes a moment after the answer.
    QVERIFY(form.isVisible());
    QTRY_VERIFY(form.isHidden());
}

// The button number is an index into the array in answers(), and each answer is that index plus 1.
void TestMsgShowF::answers_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("answer");
    QTest::addRow("YES") << 0 << 1;
    QTest::addRow("NO") << 1 << 2;
    QTest::addRow("CANCEL") << 2 << 3;
}

void TestMsgShowF::answers() {
    QFETCH(int, button);
    QFETCH(int, answer);
    int result = 0;
    // Registered before Run, which returns only after this handler has answered the form.
    OnNextModal<TMsgShowF>([button](TMsgShowF* form) {
        QPushButton* buttons[] = {form->BtnYes, form->BtnNo, form->BtnCancel};
        QTRY_VERIFY(buttons[button]->isEnabled());
        QTest::mouseClick(buttons[button], Qt::LeftButton);
    });
    result =
        TMsgShowF::Run(TMsgShowF::kYesNoCancel, QStringLiteral("Are you sure want to delete?"));
    QCOMPARE(result, answer);
}

void TestMsgShowF::closeBoxAnswersCancel() {
    // Closes at once, without waiting for the buttons, so the close box works during the delay
    // too.
    OnNextModal<TMsgShowF>([](TMsgShowF* form) { form->close(); });
    QCOMPARE(TMsgShowF::Run(TMsgShowF::kYesNoCancel, QStringLiteral("?")), 3);
}

void TestMsgShowF::escapeOnlyOnceAwake() {
    TMsgShowF form;
    form.SetKind(3);
    form.show();
    QTRY_VERIFY(form.BtnNo->isEnabled());
    // The buttons are awake by now, so it is the Shift key alone that makes the form ignore this
    // Escape.
    QTest::keyClick(&form, Qt::Key_Escape, Qt::ShiftModifier);
    // The form closes a moment after an answer, so checking at once would prove nothing.
    QTest::qWait(TMsgShowF::kDelayMs + 50);
    QVERIFY(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    QTRY_VERIFY(form.isHidden());
    QCOMPARE(form.Answer(), 3);
}

void TestMsgShowF::servicesGoThroughUserMessages() {
    TMessageRecorder messages;
    // The recorder gives this answer to the question, which AskUser returns as 2.
    messages.answer = TUserMessages::No;
    QCOMPARE(AskUser(3, PL("File version error. Do you want to continue?")), 2);
    ShowInfo(PL("done"));
    QCOMPARE(messages.questions,
             std::vector<std::string>{"File version error. Do you want to continue?"});
    QCOMPARE(messages.infos, std::vector<std::string>{"done"});
}

void TestMsgShowF::guiMessagesUseTheForm() {
    // Without a recorder the window's own message form asks.
    OnNextModal<TMsgShowF>([](TMsgShowF* form) {
        QCOMPARE(form->MsgLbl->text(), QStringLiteral("Save?"));
        QVERIFY(form->BtnCancel->isVisible());
        QTRY_VERIFY(form->BtnNo->isEnabled());
        QTest::mouseClick(form->BtnNo, Qt::LeftButton);
    });
    QCOMPARE(AskUser(3, PL("Save?")), 2);
    OnNextModal<TMsgShowF>([](TMsgShowF* form) {
        QCOMPARE(form->BtnYes->text(), QStringLiteral("OK"));
        QVERIFY(form->BtnNo->isHidden());
        QTRY_VERIFY(form->BtnYes->isEnabled());
        QTest::mouseClick(form->BtnYes, Qt::LeftButton);
    });
    // ShowInfo returns after the form has closed, so at least two delays pass: one until OK wakes
    // and one between the click and the closing.
    QElapsedTimer clock;
    clock.start();
    ShowInfo(PL("Finished."));
    QVERIFY(clock.elapsed() >= 2 * TMsgShowF::kDelayMs);
}

// The question before "Shell Open" had YES as its default, so Enter started a program.
void TestMsgShowF::askDefaultNoAnswersNoOnEnter() {
    // Set at the handler's end. A failed check inside the handler returns from the handler alone,
    // and this flag lets the outer test see that it did not finish.
    bool checked = false;
    OnNextModal<TMsgShowF>([&](TMsgShowF* form) {
        QVERIFY(form->BtnCancel->isHidden());
        QTRY_VERIFY(form->BtnNo->isEnabled());
        QVERIFY(form->BtnNo->isDefault());
        QVERIFY(!form->BtnYes->isDefault());
        // Sent to the widget with the focus, as a real Enter key would be, so both the default
        // button and the focus must lead to NO.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        checked = true;
    });
    TGuiUserMessages gui;
    QCOMPARE(int(gui.AskDefaultNo("Are you sure open the file \"/x/tool.sh\" ?")),
             int(TUserMessages::No));
    QVERIFY(checked);
}

// A desktop without a launcher (or one that refuses the file) said nothing at all.
void TestMsgShowF::failedShellOpenNamesTheFile() {
    TMessageRecorder recorder;
    QUrl asked;
    // The second argument takes the place of the desktop's launcher, and its result tells whether
    // the file was opened. The path has a space to show that it reaches the launcher as a proper
    // local file URL.
    QVERIFY(OpenWithShell("/data/a b.odt", [&](const QUrl& url) {
        asked = url;
        return true;
    }));
    QCOMPARE(asked, QUrl::fromLocalFile("/data/a b.odt"));
    // Checked before the failing call below, which adds an error to the same recorder.
    QVERIFY(recorder.errors.empty());
    QVERIFY(!OpenWithShell("/data/a b.odt", [](const QUrl&) { return false; }));
    QCOMPARE(recorder.errors, std::vector<std::string>{
                                  "The file \"/data/a b.odt\" can not be opened: no program "
                                  "opened it."});
}

QTEST_MAIN(TestMsgShowF)
#include "tst_MsgShowF.moc"
