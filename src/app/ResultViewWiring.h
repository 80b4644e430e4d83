#pragma once
// The result windows of one project window, opened from its "File List" page: the
// detail view, the difference view, the Matches window, the "Removed Files" window,
// the text windows of the matched words and lines and the print preview of the file
// list. Lives as a child of the project window; user-interface thread only.

#include <QObject>
#include <QPointer>

#include "project/ProjectRun.h"
#include "views/MatchesF.h"

class TProjectWindowServices;
class TRepFrmF;

class TResultViews : public QObject {
    Q_OBJECT
public:
    TResultViews(TRepFrmF& window, TProjectRun& run, TProjectWindowServices& services);

    // The hooks that give the page's commands to this object.
    TResultViewHooks Hooks();

    // viewKind: 0 normal, 1 80-column text, 2 hex.
    void ViewDetail(int recordIndex, int viewKind);
    void ViewDiff(int recordIndex, int viewKind);
    void ShowRemovedFiles();
    void ShowMatches();
    void PrintFileList();

    // The project window's Matches window; null until first opened.
    TMatchesF* MatchesWindow() const { return matches_; }

private:
    // A new run empties the result list the Matches window shows: it goes.
    void DropMatchesWindow();

    TRepFrmF& window_;
    TProjectRun& run_;
    TProjectWindowServices& services_;
    QPointer<TMatchesF> matches_;
};

// TResultViews for a project window made by the factory.
TResultViewHooks MakeResultViewHooks(TRepFrmF& window, TProjectRun& run,
                                     TProjectWindowServices& services);
