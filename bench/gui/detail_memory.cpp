// Memory of the detail view of a large file: the process's resident memory before the
// window opens, its peak while the window loads and shows the file, and what stays after
// the window is closed, before and after the freed memory is handed back (the window asks
// for that when it goes; the trim runs at the next turn of the event loop).
// Figures from /proc/self/status (VmRSS, VmHWM), in MB.
//
//   detail_memory_uni [MEGABYTES]      (default 200)
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ProcessMemory.h"
#include "ViewsTestSupport.h"
#include "views/DetailF.h"
#include "widgets/MemoryRelease.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 200;

    RunResults run;
    {
        // Lines of 64 characters; every tenth holds the item.
        std::string big;
        big.reserve(static_cast<size_t>(megabytes) << 20);
        const std::string plain(63, 'x');
        std::string hit = "some words before the needle and some after it ";
        hit.resize(63, '.');
        for (int line = 0; big.size() < (static_cast<size_t>(megabytes) << 20); ++line)
            big += (line % 10 == 0 ? hit : plain) + '\n';
        run.Write("big.txt", big);
    }
    run.AddItem("needle");
    if (!run.Run() || run.list.Count() != 1) {
        std::fprintf(stderr, "the run failed\n");
        return 1;
    }
    QApplication::processEvents();
    TrimFreedMemory();  // what the file's text and the run left free is not counted
    const double before = StatusMegabytes("VmRSS");
    ResetPeak();

    TDetailInputs in;
    in.Record = &run.list[0];
    in.Mode = dmNormal;
    in.Items = &run.items;
    in.TempDir = run.tempDir;
    in.RunNo = run.RunNo();
    auto* window = new TDetailF(in);
    if (!window->Prepare()) return 1;
    window->show();
    QApplication::processEvents();
    const double open = StatusMegabytes("VmRSS");
    const double peak = StatusMegabytes("VmHWM");
    delete window;
    const double closed = StatusMegabytes("VmRSS");
    QApplication::processEvents();  // the trim the window asked for
    const double released = StatusMegabytes("VmRSS");

    std::printf("detail view of a %d MB file (normal layout), resident memory in MB:\n", megabytes);
    std::printf("  before opening        %8.0f\n", before);
    std::printf("  peak while opening    %8.0f  (+%.0f)\n", peak, peak - before);
    std::printf("  while shown           %8.0f\n", open);
    std::printf("  closed, not returned  %8.0f  (+%.0f)\n", closed, closed - before);
    std::printf("  closed, returned      %8.0f  (+%.0f)\n", released, released - before);
    return 0;
}
