// Names that are not valid UTF-8, or that begin with a byte-order mark, go through the
// whole run under their own names: the walk, the worker's read, the result list, the
// export and the replace.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "model/AppDefRec.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(FileNames, RawByteAndByteOrderMarkNamesAreSearchedAndReplacedUnderTheirOwnNames) {
    TempDir tree, temp;
    const fs::path src = tree.Path() / "src", dest = tree.Path() / "dest";
    fs::create_directories(src);
    fs::create_directories(dest);
    const std::map<std::string, std::string> files = {
        {"\xFF\xFE" "bad.txt", "needle one\n"},
        {"\xEF\xBB\xBFname.txt", "needle two\n"},
        {"name.txt", "needle three\n"},
    };
    for (const auto& [name, text] : files) WriteBytes(src / name, text);

    TSearchSession session;
    session.Controller().SetTempFolder(temp.Path());
    session.SetKeepResults(true);
    TWordObj item = Item("needle");
    item.ReplaceText = FromUtf8("pin");
    ASSERT_TRUE(session.Words().Add(item, pmMultiReplace));
    TSrcFileSelRec source = DirSource(src.string());
    source.DestDir = FromPath(dest) + PL("/");
    session.Sources().AddOrUpdate(-1, source);
    TAppDefRec settings = DefaultAppDefRec();
    settings.UsePDFFiles = settings.UseOLEAutomation = false;
    std::string error;
    ASSERT_TRUE(session.StartSearch(pmMultiReplace, settings, true, &error)) << error;
    const TRunSummary summary = session.RunToEnd(20ms);

    EXPECT_EQ(3, summary.Counters.ScannedCount);
    EXPECT_EQ(0, summary.Counters.UnreadableCount);
    const TResultList& list = session.Results();
    std::set<std::string> listed;
    for (int i = 0; i < list.Count(); ++i) {
        listed.insert(ToPath(list[i].FileName).filename().native());
        EXPECT_EQ(1, list[i].MatchCount) << ToUtf8(list[i].FileName);
    }
    EXPECT_EQ((std::set<std::string>{"\xFF\xFE" "bad.txt", "\xEF\xBB\xBFname.txt", "name.txt"}),
              listed);

    // The export shows the raw bytes as escapes and keeps the byte-order mark.
    std::set<std::string> exported;
    for (const PString& line : ExportLines(list, TExportKind::NamesOnly))
        exported.insert(ToUtf8(line));
    EXPECT_EQ(1u, exported.count("\\xff\\xfebad.txt"));
    EXPECT_EQ(1u, exported.count(ToUtf8(FromPath(std::string("\xEF\xBB\xBFname.txt")))));

    TReplaceResult result;
    ASSERT_TRUE(session.RunReplace(result));
    EXPECT_EQ(3u, result.Written.size());
    EXPECT_TRUE(result.Failed.empty());
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::string expected = text;
        expected.replace(0, 6, "pin");
        EXPECT_EQ(expected, ReadBytes(dest / name));
    }
}

}  // namespace
