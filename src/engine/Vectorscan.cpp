/*
 * Binds the Vectorscan functions at run time through dlopen and dlsym. The static in Vectorscan()
 * keeps the first outcome, table or null, for the life of the process, so a failed load is not
 * tried again.
 */
#include "engine/Vectorscan.h"

#include <dlfcn.h>

#include <string>

namespace {

// Two steps, because # does not expand its argument: an HS_MAJOR of 5 gives "libhs.so.5", where
// one step would give "libhs.so.HS_MAJOR".
#define PLUREVO_STRING2(x) #x
#define PLUREVO_STRING(x) PLUREVO_STRING2(x)
// The library of the major version the program was built against.
constexpr const char* kLibrary = "libhs.so." PLUREVO_STRING(HS_MAJOR);

// F is deduced from the field, so the cast takes the signature that hs.h declares.
template <class F>
bool Load(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    return f != nullptr;
}

}  // namespace

const TVectorscan* Vectorscan() {
    static const TVectorscan* const api = []() -> const TVectorscan* {
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static TVectorscan loaded;
        const bool all = Load(library, "hs_compile", loaded.Compile) &&
                         Load(library, "hs_compile_multi", loaded.CompileMulti) &&
                         Load(library, "hs_compile_lit_multi", loaded.CompileLitMulti) &&
                         Load(library, "hs_free_compile_error", loaded.FreeCompileError) &&
                         Load(library, "hs_free_database", loaded.FreeDatabase) &&
                         Load(library, "hs_alloc_scratch", loaded.AllocScratch) &&
                         Load(library, "hs_free_scratch", loaded.FreeScratch) &&
                         Load(library, "hs_scan", loaded.Scan);
        return all ? &loaded : nullptr;  // (a library without them stays loaded, unused)
    }();
    return api;
}
