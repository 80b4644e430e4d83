#pragma once
// Results of real runs for the result view tests: a temporary tree searched by the run
// controller, its result list filled the way the project window fills it.

#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "model/AppDefRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "search/ResultList.h"
#include "search/RunController.h"
#include "text/Encoding.h"

class ResultsObserver : public TRunObserver {
public:
    std::vector<TFoundFileResult> results;  // guarded by the controller's lock
    bool FileMatched(TFoundFileResult&& r) override {
        results.push_back(r);
        return true;
    }
};

// A tree in a temporary folder ("tree/..."), searched with items; the temporary files
// go to "temp/".
struct RunResults {
    TempDir dir;
    ResultsObserver observer;
    TRunController controller{&observer};
    TWordList items;
    TResultList list;
    std::filesystem::path tempDir = dir.Path() / "temp";

    RunResults() {
        std::filesystem::create_directories(tempDir);
        controller.SetTempFolder(tempDir);
    }
    // Writes a file of the tree; the files are searched in the order they were written.
    std::string Write(const std::string& name, const std::string& bytes) {
        names.push_back(name);
        return dir.Write("tree/" + name, bytes);
    }
    std::vector<std::string> names;
    void AddItem(const std::string& text, bool regex = false) {
        TWordObj w;
        w.SearchText = FromUtf8(text);
        w.ReplaceText = w.SearchText;
        w.CaseSensitive = true;
        w.RegularExpression = regex;
        items.Add(w, pmMultiSearch);
    }
    // Runs over the tree and fills the result list; false when the run failed.
    bool Run() {
        TSrcFileList sources;
        for (const std::string& name : names) {
            const std::filesystem::path full = dir.Path() / "tree" / name;
            TSrcFileSelRec s;
            s.SourceDir = FromUtf8(full.parent_path().string() + "/");
            s.IncludeMask = FromUtf8(full.filename().string());
            s.SourceKind = 'F';
            s.SubDirs = 'N';
            sources.AddOrUpdate(-1, s);
        }
        TAppDefRec settings = DefaultAppDefRec();
        std::string error;
        if (!controller.Start(pmMultiSearch, items, sources, settings, &error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        if (!controller.WaitFinished(std::chrono::seconds(600))) return false;
        controller.WaitIdle(std::chrono::seconds(20));
        std::sort(observer.results.begin(), observer.results.end(),
                  [](const auto& a, const auto& b) { return a.FileNo < b.FileNo; });
        for (const TFoundFileResult& r : observer.results)
            list.AddFoundFile(r.FileName, r.TextPath, r.MatchedByName, r.DestDir, r.LineCount,
                              r.MatchCount);
        return true;
    }
    int RunNo() const { return controller.RunNo(); }
    // The position of a file of the tree in the result list, -1 when absent.
    int Position(const std::string& name) const {
        const PString full = FromUtf8(dir.File("tree/" + name));
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].FileName == full) return i;
        return -1;
    }
};

// n lines "line <k> hit" (k from 1), each ending in LF.
inline std::string HitLines(int n) {
    std::string text;
    for (int k = 1; k <= n; ++k) text += "line " + std::to_string(k) + " hit\n";
    return text;
}
