#pragma once
// Vectorscan, loaded when a search first needs it: most searches never do (a plain
// string or two is looked for without it), and a program that maps it at its start pays
// for that in every run. The functions are those of <hs/hs.h>.

#include <hs/hs.h>

struct TVectorscan {
    decltype(&hs_compile) Compile = nullptr;
    decltype(&hs_compile_multi) CompileMulti = nullptr;
    decltype(&hs_compile_lit_multi) CompileLitMulti = nullptr;
    decltype(&hs_free_compile_error) FreeCompileError = nullptr;
    decltype(&hs_free_database) FreeDatabase = nullptr;
    decltype(&hs_alloc_scratch) AllocScratch = nullptr;
    decltype(&hs_free_scratch) FreeScratch = nullptr;
    decltype(&hs_scan) Scan = nullptr;
};

// The library's functions, loaded on the first call (any thread); null when it cannot
// be loaded: nothing is then looked for with it.
const TVectorscan* Vectorscan();
