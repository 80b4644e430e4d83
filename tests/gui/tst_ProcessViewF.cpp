// The process viewer, the progress dialog and the marquee bar.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "widgets/MarqueeProgressBar.h"
#include "project/ProcessViewF.h"
#include "app/ProgressF.h"

namespace {

// A stand-in run: the walker and the worker as flags, with a log of the calls.
struct FakeRun {
    bool walkerRunning = true;
    bool walkerPaused = false;
    bool workerPaused = false;
    // Only its being 0 or not matters, since the viewer asks through QueueEmpty.
    int queued = 0;
    QStringList calls;

    // The callbacks hold a pointer to this object, so it must outlive the viewer that uses them.
    // The tests declare the run before the view, and locals are destroyed in reverse order.
    TProcessViewLinks Links() {
        TProcessViewLinks l;
        l.WalkerRunning = [this] { return walkerRunning; };
        l.WalkerPaused = [this] { return walkerPaused; };
        // Pausing the walker pauses the worker too, and resuming releases both; SetWorkerPaused
        // below touches the worker alone.
        l.PauseWalker = [this] {
            walkerPaused = workerPaused = true;
            calls << "pause";
        };
        l.ResumeWalker = [this] {
            walkerPaused = workerPaused = false;
            calls << "resume";
        };
        l.QueueEmpty = [this] { return queued == 0; };
        l.WorkerPaused = [this] { return workerPaused; };
        l.SetWorkerPaused = [this](bool paused) {
            workerPaused = paused;
            calls << (paused ? "worker paused" : "worker active");
        };
        // Logs the request and leaves the flags as they are.
        l.Stop = [this] { calls << "stop"; };
        return l;
    }
};

}  // namespace

// The viewer is tested against callbacks instead of a real search. Its pause button has two
// routes, chosen by whether the folder walk is still running, and the log in FakeRun shows which
// one was taken.
class TestProcessViewF : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsCounters();
    void pauseAndContinueDuringWalk();
    void pauseAfterWalk();
    void stopAndHide();
    void fittingWidth_data();
    void fittingWidth();
    void progressCloseBoxCancels();
};

void TestProcessViewF::showsCounters() {
    // No links are set here: the labels and setters work without a run behind them.
    TProcessViewF view;
    view.show();
    QCOMPARE(view.windowTitle(), QStringLiteral("Process Viewer"));
    QCOMPARE(view.ScannedFCL->text(), QStringLiteral("0"));
    QCOMPARE(view.ScanFolderL->text(), QStringLiteral("........"));
    QCOMPARE(view.FitWidth() >= TProcessViewF::kMinFitWidth, true);
    view.SetScanned(1200);
    view.SetMatched(3);
    view.SetQueued(7);
    view.SetScanFolder(QStringLiteral("/data/in"));
    QCOMPARE(view.ScannedFCL->text(), QStringLiteral("1200"));
    QCOMPARE(view.MatchedFCL->text(), QStringLiteral("3"));
    QCOMPARE(view.FileQueueL->text(), QStringLiteral("7"));
    QCOMPARE(view.ScanFolderL->text(), QStringLiteral("/data/in"));
    QVERIFY(view.PauseBtn->isVisible() && view.PlayBtn->isHidden());
    // The same 138 by 138 to which fittingWidth shrinks the window.
    QVERIFY(view.minimumWidth() == 138 && view.minimumHeight() == 138);
}

void TestProcessViewF::pauseAndContinueDuringWalk() {
    FakeRun run;
    // Declared before the view, which keeps a pointer to it, so the bar is destroyed later.
    TMarqueeProgressBar bar;
    bar.SetActive(true);
    TProcessViewF view;
    view.SetLinks(run.Links());
    view.SetMarquee(&bar);
    QVERIFY(ShowActive(&view));
    // Taken while the button is still visible, to compare with the place of the button that
    // replaces it.
    QRect pausePlace = view.PauseBtn->geometry();
    QTest::keyClick(&view, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(run.calls, QStringList{"pause"});
    QVERIFY(view.PlayBtn->isVisible() && view.PauseBtn->isHidden());
    QTRY_COMPARE(view.PlayBtn->geometry(), pausePlace);  // "Continue" takes its place
    QCOMPARE(Plain(view.PlayBtn->text()), QStringLiteral("Continue"));
    QVERIFY(!bar.Active());
    QTest::keyClick(&view, Qt::Key_C, Qt::AltModifier);
    // Comparing the whole log also proves that no separate worker call is made while the walk is
    // running.
    QTRY_COMPARE(run.calls, (QStringList{"pause", "resume"}));
    QVERIFY(view.PauseBtn->isVisible() && view.PlayBtn->isHidden());
    QVERIFY(bar.Active());
    // Escape means nothing here.
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(view.isVisible());
}

// Once the walk has ended there is only the worker to pause, and only while files are waiting in
// the queue.
void TestProcessViewF::pauseAfterWalk() {
    FakeRun run;
    run.walkerRunning = false;
    TMarqueeProgressBar bar;
    bar.SetActive(true);
    TProcessViewF view;
    view.SetLinks(run.Links());
    view.SetMarquee(&bar);
    view.show();
    QTest::mouseClick(view.PauseBtn, Qt::LeftButton);  // empty queue: nothing
    QVERIFY(run.calls.isEmpty());
    QVERIFY(view.PauseBtn->isVisible() && bar.Active());
    // With files waiting, the same click now takes effect.
    run.queued = 2;
    QTest::mouseClick(view.PauseBtn, Qt::LeftButton);
    QCOMPARE(run.calls, QStringList{"worker paused"});
    QVERIFY(view.PlayBtn->isVisible() && !bar.Active());
    QTest::mouseClick(view.PlayBtn, Qt::LeftButton);
    QCOMPARE(run.calls, (QStringList{"worker paused", "worker active"}));
    QVERIFY(view.PauseBtn->isVisible() && bar.Active());
}

void TestProcessViewF::stopAndHide() {
    FakeRun run;
    TProcessViewF view;
    view.SetLinks(run.Links());
    view.show();
    QTest::mouseClick(view.StopBtn, Qt::LeftButton);
    QCOMPARE(run.calls, QStringList{"stop"});
    QTest::mouseClick(view.BitBtn1, Qt::LeftButton);
    QVERIFY(view.isHidden());
    view.show();  // hidden, not destroyed: the project window shows it again
    QVERIFY(view.isVisible());
    view.close();
    QVERIFY(view.isHidden());
    // The label can still be read after close(), so closing has merely hidden the window.
    QCOMPARE(view.ScannedFCL->text(), QStringLiteral("0"));
}

void TestProcessViewF::fittingWidth_data() {
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("letterWidth");
    QTest::addColumn<int>("fit");
    // 100 / 8 = 12.5 letters lies under the minimum of 25, so 25 is returned.
    QTest::addRow("100 px / 8 px gives the minimum") << 100 << 8 << 25;
    QTest::addRow("400 / 8") << 400 << 8 << 50;
    // 404 / 8 = 50.5, exactly half, goes to the even 50; in the next row 412 / 8 = 51.5 goes to
    // the even 52.
    QTest::addRow("half to even down") << 404 << 8 << 50;
    QTest::addRow("half to even up") << 412 << 8 << 52;
    // 405 / 8 = 50.625 is past the half, so ordinary rounding gives 51.
    QTest::addRow("rounds up") << 405 << 8 << 51;
}

void TestProcessViewF::fittingWidth() {
    QFETCH(int, labelWidth);
    QFETCH(int, letterWidth);
    QFETCH(int, fit);
    QCOMPARE(TProcessViewF::FittingWidthFor(labelWidth, letterWidth), fit);
    // Resizing the real viewer follows the same rule for its folder label.
    TProcessViewF view;
    view.show();
    view.resize(900, 240);
    // Polled, with the label width read anew on each try, since the layout may settle after
    // resize() returns.
    QTRY_COMPARE(view.FitWidth(),
                 TProcessViewF::FittingWidthFor(
                     view.ScanFolderL->width(),
                     view.ScanFolderL->fontMetrics().horizontalAdvance(QLatin1Char('A'))));
    // Makes sure the wide window is really above the minimum; otherwise the comparison could pass
    // on the lower limit alone.
    QVERIFY(view.FitWidth() > TProcessViewF::kMinFitWidth);
    view.resize(138, 138);
    QTRY_COMPARE(view.FitWidth(), TProcessViewF::kMinFitWidth);
}

void TestProcessViewF::progressCloseBoxCancels() {
    TProgressF progress;
    progress.PB1->setRange(0, 10);
    progress.show();
    QCOMPARE(progress.windowTitle(), QStringLiteral("Loading ......."));
    QVERIFY(!progress.Cancelled());
    // Closing is taken as a request to cancel: the flag is set, the button is disabled and the
    // window stays.
    progress.close();
    QVERIFY(progress.isVisible());
    QVERIFY(progress.Cancelled());
    QVERIFY(!progress.CancelBtn1->isEnabled());

    // A new dialog for each way of cancelling, because the flag of the first is already set.
    TProgressF second;
    second.show();
    QTest::keyClick(&second, Qt::Key_Escape);
    QVERIFY(second.isVisible() && second.Cancelled());
    TProgressF third;
    third.show();
    QTest::mouseClick(third.CancelBtn1, Qt::LeftButton);
    QVERIFY(third.Cancelled() && third.isVisible());
    // Finish() is what hides the dialog, also after a cancel.
    third.Finish();
    QVERIFY(third.isHidden());
}

QTEST_MAIN(TestProcessViewF)
#include "tst_ProcessViewF.moc"
