// The session's checks of the file sources before a run, shared by the window and the
// command line: an empty list is refused, missing sources are named in one message.

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "search/SearchSession.h"

namespace {

TSrcFileSelRec FileSource(const std::string& dir, const std::string& name) {
    TSrcFileSelRec s;
    s.SourceDir = FromUtf8(dir + "/");
    s.IncludeMask = FromUtf8(name);
    s.SourceKind = 'F';
    return s;
}

}  // namespace

TEST(SessionSourceChecks, EmptySourceListIsRefusedAfterTheItems) {
    TSearchSession session;
    TAppDefRec settings = DefaultAppDefRec();
    // The items are checked first.
    EXPECT_EQ("This operation Can not start. Because word list is empty.",
              session.CheckSearch(pmMultiSearch, settings));
    ASSERT_TRUE(session.Words().Add(Item("needle"), pmMultiSearch));
    EXPECT_EQ("This operation Can not start. Because file source list is empty.",
              session.CheckSearch(pmMultiSearch, settings));
    TempDir tmp;
    session.Sources().AddOrUpdate(-1, DirSource(tmp.Path().string()));
    EXPECT_EQ("", session.CheckSearch(pmMultiSearch, settings));
    EXPECT_EQ("", session.MissingSourcesQuestion());
    EXPECT_EQ("", session.MissingSourcesError());
}

TEST(SessionSourceChecks, EveryMissingSourceIsNamedOnce) {
    TempDir tmp;
    tmp.Write("here/a.txt", "a");
    TSearchSession session;
    session.Sources().AddOrUpdate(-1, DirSource(tmp.File("here")));
    session.Sources().AddOrUpdate(-1, DirSource(tmp.File("gone")));
    session.Sources().AddOrUpdate(-1, FileSource(tmp.File("here"), "a.txt"));
    session.Sources().AddOrUpdate(-1, FileSource(tmp.File("here"), "b.txt"));
    // A ";" of a file's name is stored as "?": the name is found by its pattern.
    tmp.Write("here/c;d.txt", "c");
    session.Sources().AddOrUpdate(-1, FileSource(tmp.File("here"), "c?d.txt"));
    // A folder given as a file source is no file.
    session.Sources().AddOrUpdate(-1, FileSource(tmp.Path().string(), "here"));
    const std::string gone = tmp.File("gone") + "/";
    const std::string b = tmp.File("here/b.txt");
    const std::string here = tmp.File("here");
    std::vector<std::string> missing;
    for (const PString& name : session.MissingSources()) missing.push_back(ToUtf8(name));
    EXPECT_EQ(missing, (std::vector<std::string>{gone, b, here}));
    EXPECT_EQ(session.MissingSourcesQuestion(), "These file sources do not exist:\n" + gone + "\n" +
                                                    b + "\n" + here + "\n\nSearch anyway?");
    EXPECT_EQ(session.MissingSourcesError(),
              "file sources do not exist: \"" + gone + "\", \"" + b + "\", \"" + here + "\"");
}
