#pragma once
// The Matches window ("Matches"): the matched lines of the result list's files, one
// collapsible panel per file with a grid of (line number, coloured line), shown in
// pages of at most 1000 rows chosen in a drop-down list. The rows come from each
// file's matches file in the temporary folder. User-interface thread only.

#include <QWidget>
#include <filesystem>

#include "search/MatchListPager.h"
#include "text/PString.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class TCollapsePanel;
class TPreviewF;
class TResultList;

class TMatchesF : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;

    // list stays owned by the project window and must outlive this window.
    TMatchesF(const TResultList& list, std::filesystem::path tempDir, int runNo,
              QWidget* parent = nullptr);
    ~TMatchesF() override;

    // "Show Matches Form": computes the pages, shows the window and builds page 1
    // 100 ms later.
    void ShowMatchesForm();
    // Computes the pages and fills the drop-down list (selecting its first entry).
    void ComputePages();
    // Builds the panels of page (counted from 1); a page that does not exist shows
    // nothing.
    void ShowPage(int page);
    // Frees the first panel whose caption is fileName (a file removed from the result).
    void FreeFilePanel(PStringView fileName);
    // Builds the current page again (after files were restored).
    void RebuildCurrentPage();
    // "P&rint": composes the panels of the current page in a new preview window.
    TPreviewF* PrintPanels();
    // Composes the panels on a preview window that has started its document.
    void ComposePages(TPreviewF& preview) const;

    const THVNMatchListPager& Pager() const { return pager_; }
    // The panels of the current page, from the top of the window down.
    QList<TCollapsePanel*> Panels() const;
    static QTableWidget* PanelGrid(const TCollapsePanel* panel);
    QComboBox* PageList() const { return pageList_; }
    QScrollArea* ScrollBox() const { return scrollBox_; }
    QTimer* ShowTimer() const { return showTimer_; }

private:
    void FreePanels();
    TCollapsePanel* AddFilePanel(int position, int firstRow, int lastRow);

    const TResultList& list_;
    const std::filesystem::path tempDir_;
    const int runNo_;
    THVNMatchListPager pager_;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* panelHost_ = nullptr;
    QVBoxLayout* panelLayout_ = nullptr;
    QComboBox* pageList_ = nullptr;
    QLabel* rowsHint_ = nullptr;
    QTimer* showTimer_ = nullptr;
    bool filling_ = false;  // the drop-down list is being filled: no page change
};

// Opens the project window's Matches window: creates it when window is null, then
// runs "Show Matches Form". Returns the window (the caller keeps it).
TMatchesF* OpenMatchesWindow(TMatchesF* window, const TResultList& list,
                             const std::filesystem::path& tempDir, int runNo,
                             QWidget* parent = nullptr);
