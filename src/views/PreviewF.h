#pragma once
// The print preview window ("Print Preview"): the caller composes pages on the
// page canvases (StartDocument, NewPage, EndPage), the user looks at them, zooms
// and prints all pages, the current page or a range (or saves them as PDF from the
// print dialog). Pages are kept as recorded drawings in page units: 816 x 1056 with
// margins of 96 (a Letter page at 96 units per inch). User-interface thread only.

#include <QPicture>
#include <QPrinter>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QPainter;
class QPrintPreviewWidget;
class QPushButton;
class QStatusBar;
class TTreeList;

class TPreviewF : public QWidget {
    Q_OBJECT
public:
    enum class TMouseMode { Normal, Drag, ZoomIn, ZoomOut };

    explicit TPreviewF(QWidget* parent = nullptr);
    ~TPreviewF() override;

    // Drops every page; there is no current page canvas.
    void StartDocument();
    // Finishes the current page canvas (if any), appends a page and returns its canvas.
    QPainter* NewPage();
    // Finishes drawing on the current canvas and shows the pages.
    void EndPage();

    int PageCount() const { return static_cast<int>(pages_.size()); }
    int CurrentPage() const;  // counted from 0
    double ZoomFactor() const;
    int PageWidth() const { return 816; }
    int PageHeight() const { return 1056; }
    int LeftMargin() const { return 96; }
    int TopMargin() const { return 96; }
    int RightMargin() const { return 96; }
    int BottomMargin() const { return 96; }
    const QPicture& Page(int index) const { return *pages_[static_cast<size_t>(index)]; }

    TMouseMode MouseMode() const { return mouseMode_; }
    QString StatusText(int panel) const;
    QPrintPreviewWidget* PreviewWidget() const { return preview_; }
    QPushButton* Button(const QString& objectName) const;

    // The pages (counted from 1) that a print dialog's choice prints: every page, the
    // current page (the selection option) or first..last when both are above 0.
    std::vector<int> PagesToPrint(QPrinter::PrintRange range, int first, int last) const;
    // Draws the given pages (counted from 1) on printer, one sheet each. The printer is set
    // to the pages' own resolution (96 per inch): the recorded text sizes itself for the
    // resolution it is played on, so at the printer's own it came out many times too large.
    void PrintPages(QPrinter& printer, const std::vector<int>& pages) const;
    // The print dialog's starting point: Letter, every page (1..PageCount) chosen.
    void PreparePrinter(QPrinter& printer) const;

    // Composes the file list of a result tree: its header line at the top of every page,
    // then every row (folder rows and file rows, collapsed or not) in the tree's order.
    void ComposeFileList(const TTreeList& tree);

public Q_SLOTS:
    void PrintBtnClick();

private:
    void SetMouseMode(TMouseMode mode);
    void UpdateStatus();
    void FinishCanvas();
    void RenderAll(QPrinter* printer);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    std::vector<std::unique_ptr<QPicture>> pages_;
    std::unique_ptr<QPainter> canvas_;
    TMouseMode mouseMode_ = TMouseMode::Normal;
};

// Opens a new preview window for a document the caller composes (deleted on close).
TPreviewF* OpenPreviewWindow(QWidget* parent = nullptr);
// "Print" on the file list page: a preview of the result tree's file list.
TPreviewF* PrintFileList(const TTreeList& tree, QWidget* parent = nullptr);
