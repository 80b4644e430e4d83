#pragma once
// "Process Viewer": the counters of a running search with "Pause"/"Continue", "Stop"
// and "Hide". It knows the run only through TProcessViewLinks, which the project
// window fills from its run controller. Closing only hides it. GUI thread only.

#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class TMarqueeProgressBar;

// What the viewer may ask of the run. Any member may be empty (then it counts as
// false / does nothing).
struct TProcessViewLinks {
    std::function<bool()> WalkerRunning;  // the file walk has not finished yet
    std::function<bool()> WalkerPaused;
    // Pause the walk and the worker (sets the worker's paused flag and wakes it).
    std::function<void()> PauseWalker;
    // Continue both (clears the worker's paused flag, wakes it, resumes the walk).
    std::function<void()> ResumeWalker;
    std::function<bool()> QueueEmpty;  // the worker has no file waiting
    std::function<bool()> WorkerPaused;
    // After the walk: sets the worker's paused flag; the worker is active exactly
    // when it is not paused.
    std::function<void(bool paused)> SetWorkerPaused;
    std::function<void()> Stop;  // the project window's stop operation
};

class TProcessViewF : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInitialFitWidth = 40;
    static constexpr int kMinFitWidth = 25;

    explicit TProcessViewF(QWidget* parent = nullptr);

    void SetLinks(TProcessViewLinks links) { links_ = std::move(links); }
    void SetMarquee(TMarqueeProgressBar* bar) { marquee_ = bar; }

    void SetScanned(int64_t count);
    void SetFound(int64_t count);
    void SetMatched(int64_t count);
    void SetNotRead(int64_t count);
    void SetQueued(int64_t count);
    // Texts shown as given; the caller shortens them to FitWidth() characters.
    void SetScanFolder(const QString& text);
    void SetScanFile(const QString& text);

    // How many characters of a folder name fit into the folder label.
    int FitWidth() const { return fitWidth_; }
    // labelWidth / letterWidth rounded to nearest (halves to even), at least 25.
    static int FittingWidthFor(int labelWidth, int letterWidth);

    QLabel* ScannedFCL;
    QLabel* FoundedFCL;
    QLabel* MatchedFCL;
    QLabel* NotReadedFCL;
    QLabel* FileQueueL;
    QLabel* ScanFolderL;
    QLabel* ScanFileL;
    QPushButton* PauseBtn;
    QPushButton* PlayBtn;
    QPushButton* StopBtn;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PauseBtnClick();
    void StopBtnClick();
    void ShowRunning(bool running);

    TProcessViewLinks links_;
    TMarqueeProgressBar* marquee_ = nullptr;
    int fitWidth_ = kInitialFitWidth;
};
