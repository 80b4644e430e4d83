// Times the result windows on results of a real run: the detail view of a large file
// in the normal layout with all its matches highlighted, and one Matches window page
// of 1000 rows. Prints wall times in milliseconds (median of RUNS, default 3).
//
//   result_views_uni [MEGABYTES] [MATCH_EVERY_N_LINES]
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ViewsTestSupport.h"
#include "views/DetailF.h"
#include "views/MatchesF.h"
#include "widgets/CollapsePanel.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    const int every = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int runs =
        qEnvironmentVariableIsSet("RUNS") ? std::max(1, qEnvironmentVariableIntValue("RUNS")) : 3;

    // Lines of 64 characters; every n-th holds the item.
    std::string big;
    big.reserve(static_cast<size_t>(megabytes) << 20);
    const std::string plain(63, 'x');
    std::string hit = "some words before the needle and some after it ";
    hit.resize(63, '.');
    for (int line = 0; big.size() < (static_cast<size_t>(megabytes) << 20); ++line)
        big += (line % every == 0 ? hit : plain) + '\n';

    RunResults run;
    run.Write("big.txt", big);
    run.Write("rows.txt", HitLines(1000));
    run.AddItem("needle");
    run.AddItem("hit");
    if (!run.Run() || run.list.Count() != 2) {
        std::fprintf(stderr, "the run failed\n");
        return 1;
    }
    const int bigIndex = run.Position("big.txt");

    std::vector<double> detail, page;
    size_t stretches = 0;
    int pageRows = 0;
    for (int i = 0; i < runs; ++i) {
        TDetailInputs in;
        in.Record = &run.list[bigIndex];
        in.Mode = dmNormal;
        in.Items = &run.items;
        in.TempDir = run.tempDir;
        in.RunNo = run.RunNo();
        QElapsedTimer t;
        t.start();
        {
            TDetailF window(in);
            if (!window.Prepare()) return 1;
            stretches = window.Stretches().size();
            detail.push_back(t.nsecsElapsed() / 1e6);
        }

        TMatchesF matches(run.list, run.tempDir, run.RunNo());
        matches.ComputePages();
        t.restart();
        matches.ShowPage(1);  // a full page: 1000 rows
        QApplication::processEvents();
        page.push_back(t.nsecsElapsed() / 1e6);
        pageRows = 0;
        for (TCollapsePanel* panel : matches.Panels())
            pageRows += TMatchesF::PanelGrid(panel)->rowCount();
    }
    std::printf("detail view, normal layout, %d MB, %zu highlighted stretches: %.0f ms\n",
                megabytes, stretches, Median(detail));
    std::printf("Matches window page of %d rows: %.0f ms\n", pageRows, Median(page));
    return 0;
}
