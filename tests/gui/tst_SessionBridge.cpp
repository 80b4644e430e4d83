// The session bridge: found files reach the window in batches, at most one take per
// interval however fast the engine threads find them, and the last file found is
// always followed by a take.
#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "project/SessionBridge.h"

class TestSessionBridge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foundFilesArriveInBatches();
};

void TestSessionBridge::foundFilesArriveInBatches() {
    TSessionBridge bridge(nullptr);
    std::atomic<int> found{0};
    int takes = 0;
    int foundAtLastTake = 0;
    bridge.OnFilesFound = [&] {
        ++takes;
        foundAtLastTake = found.load();
    };
    std::atomic<bool> engineDone{false};
    QElapsedTimer clock;
    clock.start();
    // An engine thread that finds files without pause for a while, as on a corpus of
    // small matching files, while the window's thread runs its event loop.
    std::thread engine([&] {
        TFoundFileResult result;
        result.FileName = PL("/tree/file.txt");
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 600) {
            found.fetch_add(1);
            bridge.FileFound(result);
        }
        engineDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(engineDone.load(), 60000);
    engine.join();
    QTRY_COMPARE_WITH_TIMEOUT(foundAtLastTake, found.load(), 10000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(found.load() > takes);
    QVERIFY2(takes >= 1 && takes <= elapsed / TSessionBridge::kFoundIntervalMs + 2,
             qPrintable(QStringLiteral("%1 takes in %2 ms").arg(takes).arg(elapsed)));
}

QTEST_MAIN(TestSessionBridge)
#include "tst_SessionBridge.moc"
