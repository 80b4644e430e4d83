// The window's run against the command line's on one corpus: the same search through a
// real project window (its session, the session bridge, the result tree filled as the
// user sees it, the counters shown) and through a session set up as the command line
// sets up `--search TEXT DIR --case --quiet`. Each is timed from the start of the run
// to "search completed"; medians of several runs, side by side, and the ratio
// window / command line per query and worker count. "cli+files" is the command line's
// session set up as the window's (match files, matched texts, result list, the files
// counted in their bytes made when first read) without a window. "tail" is the part of the window's
// time after the run's end reached it (the last rows, the report, the page). The "cpu" columns are
// the process's processor time over the same spans (all its threads), which the other loads of a
// shared machine disturb less than the elapsed time.
//
//   window_run_uni [CORPUS_DIR] [RUNS] [QUERY] [parts]
//
// Defaults: /tmp/plurevo-corpus, 5 runs, both queries ("rare" or "common" picks one).
// "parts" times, instead of the window, the command line's session with each of the
// window's outputs alone (the match files held in memory, the matched words and lines,
// the result list), all three made during the run, and all three as the window has them
// (made when first read where the run could count a file in its bytes), each run beside
// a plain command line run: what each one costs.
// WINDOW_RUN_PART="matched texts" (or another part's name) times that part alone;
// WINDOW_RUN_ONLY=window runs the window without the command line runs.
//
// Runs under QT_QPA_PLATFORM=offscreen unless another platform is set.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ProjectTestSupport.h"
#include "engine/FolderHandle.h"
#include "project/SessionBridge.h"
#include "search/SearchSession.h"

namespace {

struct TQuery {
    const char* name;
    const char* text;
};

// The processor time of the whole process so far, in ms.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What a session keeps of a run besides its counters.
struct TOutputs {
    bool MatchFiles = false;    // the match record and matches files, held in memory
    bool MatchedTexts = false;  // the matched words and lines
    bool ResultList = false;    // the result list, with each file's size and time
    bool MadeWhenRead = false;  // the match files and texts made when first read
};
constexpr TOutputs kWindowOutputs{true, true, true, true};

// The command line's session: no match files, no matched texts, no result list (a
// --quiet run without exports), the counters asked for at its interval. With outputs:
// the same session keeping what the window keeps (kWindowOutputs), without a window:
// what the views' files cost apart from the window.
double CommandLineRun(const TQuery& query, const QString& corpus, int* found, double* cpu,
                      TOutputs outputs = {}) {
    TSearchSession session;
    TWordObj item = NewWordDefaults(AppDef());
    item.SearchText = FromQString(QString::fromUtf8(query.text));
    item.CaseSensitive = true;
    session.Words().Add(item, pmMultiSearch);
    TSrcFileSelRec source = Source(corpus, corpus);
    source.DestDir.clear();
    session.Sources().AddOrUpdate(-1, source);
    session.Controller().SetWriteMatchFiles(outputs.MatchFiles);
    session.Controller().SetHoldMatchFiles(outputs.MatchFiles);
    session.Controller().SetDeferMatchFiles(outputs.MadeWhenRead);
    session.Controller().SetCollectMatchedTexts(outputs.MatchedTexts);
    session.SetKeepResults(outputs.ResultList);
    QElapsedTimer clock;
    const double cpuStart = CpuMs();
    clock.start();
    if (!session.StartSearch(pmMultiSearch, AppDef(), true)) return -1;
    // Until the run has ended, as the window sees it; then the session finishes it.
    session.Controller().WaitFinished(std::chrono::minutes(10));
    const double ms = clock.nsecsElapsed() / 1e6;
    *cpu = CpuMs() - cpuStart;
    const TRunSummary summary = session.RunToEnd(std::chrono::milliseconds(250));
    *found = summary.Counters.FilesWithMatches;
    return ms;
}

// One project window for a query, its source and item added through its own pages.
class TWindowRunner : public ProjectWindowFixture {
public:
    TWindowRunner() {
        InitTree();
        OpenMainWindow();
    }
    ~TWindowRunner() { CloseMainWindow(); }

    bool Open(const QString& corpus, const char* text) {
        window_ = ProjectWindowFixture::Open(pmMultiSearch);
        if (!window_) return false;
        services_->sources.push_back(Source(corpus, corpus));
        QTest::mouseClick(window_->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
        TWordObj item = Item(text);
        item.CaseSensitive = true;
        services_->words.push_back(item);
        QTest::mouseClick(window_->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        return RunOf(window_)->Session().Words().Count() == 1 &&
               RunOf(window_)->Session().Sources().Count() == 1;
    }

    // F3 as the user presses it; the time until the window shows the run completed.
    // *tail: the part of it after the run's end reached the window.
    double Run(int* found, int* rows, double* tail, double* cpu) {
        TProjectRun* run = RunOf(window_);
        QEventLoop loop;
        const auto done = QObject::connect(run, &TProjectRun::runFinished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        qint64 ended = 0;
        auto finish = run->Bridge().OnRunFinished;
        run->Bridge().OnRunFinished = [&](const TRunSummary& summary) {
            ended = clock.nsecsElapsed();
            finish(summary);
        };
        const double cpuStart = CpuMs();
        clock.start();
        QTest::keyClick(window_, Qt::Key_F3);
        if (run->Running()) loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        *cpu = CpuMs() - cpuStart;
        *tail = (clock.nsecsElapsed() - ended) / 1e6;
        run->Bridge().OnRunFinished = finish;
        QObject::disconnect(done);
        *found = run->Results().Count();
        *rows = 0;
        TTreeList* tree = run->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            *rows += tree->topLevelItem(i)->childCount();
        return ms;
    }

    void Close() {
        if (window_) window_->close();
        QApplication::processEvents();
        window_ = nullptr;
    }

private:
    TRepFrmF* window_ = nullptr;
};

// The "parts" table: per query and worker count, each output alone against the plain
// command line, timed alternately; medians of elapsed and processor time.
int Parts(const TQuery (&queries)[2], const QString& only, const QString& corpus, int runs) {
    const struct {
        const char* name;
        TOutputs outputs;
    } parts[] = {{"match files", {true, false, false}},
                 {"matched texts", {false, true, false}},
                 {"result list", {false, false, true}},
                 {"all three", {true, true, true}},
                 {"made when read", kWindowOutputs}};
    // WINDOW_RUN_PART names one part to time alone (for a profile of it).
    const QString onlyPart = qEnvironmentVariable("WINDOW_RUN_PART");
    std::printf("%-16s %8s %-14s %8s %8s %8s %8s %7s\n", "query", "workers", "output", "cli",
                "with it", "cli cpu", "cpu", "ratio");
    for (const TQuery& query : queries) {
        if (!QString::fromLatin1(query.name).startsWith(only)) continue;
        for (int workers : {1, 0}) {
            AppDef().SearchWorkers = workers;
            for (const auto& part : parts) {
                if (!onlyPart.isEmpty() && onlyPart != QLatin1String(part.name)) continue;
                std::vector<double> plain, with, plainCpu, withCpu;
                int found = 0;
                for (int i = 0; i <= runs; ++i) {
                    double pc = 0, wc = 0;
                    const double p = CommandLineRun(query, corpus, &found, &pc);
                    const double w = CommandLineRun(query, corpus, &found, &wc, part.outputs);
                    if (i == 0) continue;  // the file cache
                    plain.push_back(p), with.push_back(w);
                    plainCpu.push_back(pc), withCpu.push_back(wc);
                }
                std::printf("%-16s %8s %-14s %8.0f %8.0f %8.0f %8.0f %7.2f\n", query.name,
                            workers == 0 ? "default" : "1", part.name, Median(plain),
                            Median(with), Median(plainCpu), Median(withCpu),
                            Median(withCpu) / Median(plainCpu));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TFolderHandle::ReserveDescriptors();  // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on what it cannot do would break up the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.startsWith(QStringLiteral("This plugin does not")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    const QString corpus =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/plurevo-corpus"))
            .absolutePath();
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    if (!QFileInfo(corpus).isDir()) {
        std::fprintf(stderr, "no corpus folder %s (bench/peers.sh makes it)\n", qPrintable(corpus));
        return 2;
    }

    const TQuery queries[] = {{"rare literal", "ZZYZX_NEVER_SEEN_QQ"},
                              {"common literal", "include"}};
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool parts = argc > 4 && std::strcmp(argv[4], "parts") == 0;
    std::printf("%s, %d runs each (median ms), %s\n", qPrintable(corpus), runs,
                parts ? "the command line with one output of the window's / without"
                      : "window / command line");
    if (parts) return Parts(queries, only, corpus, runs);
    std::printf("%-16s %8s %10s %10s %10s %7s %8s %8s %8s %9s %8s\n", "query", "workers", "cli",
                "cli+files", "window", "ratio", "tail", "files", "cli cpu", "files cpu",
                "win cpu");
    TWindowRunner windows;
    // WINDOW_RUN_ONLY=window runs the window alone (for a profile of it).
    const bool windowOnly = qEnvironmentVariable("WINDOW_RUN_ONLY") == QLatin1String("window");
    bool ok = true;
    for (const TQuery& query : queries) {
        if (!QString::fromLatin1(query.name).startsWith(only)) continue;
        if (!windows.Open(corpus, query.text)) {
            std::fprintf(stderr, "the project window could not be filled\n");
            return 1;
        }
        for (int workers : {1, 0}) {
            AppDef().SearchWorkers = workers;
            std::vector<double> cli, cliFiles, gui, tails, cliCpu, filesCpu, guiCpu;
            int cliFound = 0, guiFound = 0, rows = 0;
            // One unmeasured run of each first: the file cache and the icon caches.
            for (int i = 0; i <= runs; ++i) {
                double cc = 0, fc = 0, gc = 0;
                int filesFound = 0;
                double c = 0, f = 0;
                if (!windowOnly) {
                    c = CommandLineRun(query, corpus, &cliFound, &cc);
                    f = CommandLineRun(query, corpus, &filesFound, &fc, kWindowOutputs);
                }
                double tail = 0;
                const double g = windows.Run(&guiFound, &rows, &tail, &gc);
                if (i > 0) {
                    cli.push_back(c), cliFiles.push_back(f), gui.push_back(g);
                    tails.push_back(tail);
                    cliCpu.push_back(cc), filesCpu.push_back(fc), guiCpu.push_back(gc);
                }
            }
            if (windowOnly) cliFound = guiFound;
            if (cliFound != guiFound || rows != guiFound) {
                std::fprintf(stderr, "%s: the command line found %d files, the window %d (%d rows)\n",
                             query.name, cliFound, guiFound, rows);
                ok = false;
            }
            const double c = Median(cli), g = Median(gui);
            std::printf("%-16s %8s %10.0f %10.0f %10.0f %7.2f %8.0f %8d %8.0f %9.0f %8.0f\n",
                        query.name, workers == 0 ? "default" : "1", c, Median(cliFiles), g, g / c,
                        Median(tails), guiFound, Median(cliCpu), Median(filesCpu),
                        Median(guiCpu));
            std::fflush(stdout);
        }
        windows.Close();
    }
    return ok ? 0 : 1;
}
