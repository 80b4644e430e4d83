#pragma once
// The detail view ("Detail View - " + file name): the searched text of one result file
// with every match highlighted in its item's style, in the normal, 80-column or hex
// layout, with match-to-match navigation (F5 to F8), "Save As", "Print" and "Shell
// Open". Filled once when opened. User-interface thread only.

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>

#include "model/MatchRec.h"
#include "text/PString.h"
#include "views/DetailLayout.h"

class QPlainTextEdit;
class QProgressDialog;
class QTextBlock;
struct TFoundFileRec;
class TUserMessages;
class TWordList;

// What a detail window is opened from.
struct TDetailInputs {
    const TFoundFileRec* Record = nullptr;
    int Mode = dmNormal;  // dmNormal, dm80Column or dmHex
    int ProjectMode = 3;  // 1..4
    const TWordList* Items = nullptr;
    std::filesystem::path TempDir;
    int RunNo = 0;
    PString WarnPatterns;  // the "WarmBeforeOpenPtr" setting
    TUserMessages* Messages = nullptr;
};

class TDetailF : public QMainWindow {
    Q_OBJECT
public:
    explicit TDetailF(const TDetailInputs& inputs, QWidget* parent = nullptr);
    ~TDetailF() override;

    // Reads the content and the match lists and renders them; false when the user
    // cancelled (the window is then to be discarded).
    bool Prepare();

    QPlainTextEdit* Editor() const { return editor_; }
    const TShownText& Shown() const { return *shown_; }
    const TIndxArray& Nav() const { return nav_; }
    const std::vector<TStretch>& Stretches() const { return stretches_; }
    const TDetailContent& Content() const { return content_; }
    // Puts the highlighting on the block's layout if it has not got it yet (the blocks in
    // view get it when they are drawn).
    void HighlightBlock(const QTextBlock& block);
    // The progress window while loading or highlighting (null when none is shown).
    QProgressDialog* Progress() const { return progress_; }

    // The four navigation commands; each selects the chosen match's stretch.
    void NextMatchClick();
    void PriorWordClick();
    void FirstWordClick();
    void LastWordClick();
    // The selected stretch in shown positions (CR LF counted as two).
    int32_t ShownSelStart() const;

    // Saves the shown text: rich text when the extension holds "RTF", else plain text.
    bool SaveTo(const QString& fileName);
    void SaveAsClick();
    void PrintClick();
    // Opens the file with the desktop's default program, asking first when its name
    // matches the warning patterns or it is executable.
    void ShellOpenClick();
    // The desktop call of "Shell Open" (replaceable for tests).
    std::function<void(const QString&)> OpenWithDesktop;

private:
    bool LoadContent();
    void LoadMatchLists();
    bool Render();
    void SelectNav(int index);
    bool StepProgress(int value);
    void HighlightVisible();

    TDetailInputs in_;
    PString fileName_;
    QPlainTextEdit* editor_ = nullptr;
    QMetaObject::Connection highlightOnUpdate_;  // cut when the window goes
    TDetailContent content_;
    THVNFileCntArr items_;
    TIndxArray nav_;
    std::vector<TStretch> stretches_;
    std::vector<int> docStarts_, docEnds_;  // the stretches in document positions
    std::vector<bool> highlighted_;         // per block: its layout has its highlighting
    std::unique_ptr<TShownText> shown_;
    QProgressDialog* progress_ = nullptr;
};

// Opens a detail window of a result file (deleted when closed); null when cancelled.
TDetailF* OpenDetailView(const TDetailInputs& inputs);
