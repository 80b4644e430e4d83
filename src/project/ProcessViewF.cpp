/*
 * Shows the counters and current paths of a running search and turns button clicks into calls
 * through the links. The setters push finished texts in, while the fitting width goes the other
 * way: it is measured from the folder label and tells the caller how far to shorten a path. A
 * click on either pause button asks the links for the state of the run at that moment, acts on it
 * and then swaps the buttons. Until the links are set, the pause and stop clicks do nothing.
 */
#include "project/ProcessViewF.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/MarqueeProgressBar.h"

namespace {

// An empty link counts as false, so a viewer without links takes the walk as not running and not
// paused.
bool Ask(const std::function<bool()>& f) { return f && f(); }

}  // namespace

TProcessViewF::TProcessViewF(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle(QStringLiteral("Process Viewer"));
    setMinimumSize(138, 138);
    // The contents scroll when the viewer is made smaller than they need.
    auto* content = new QWidget;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    auto addRow = [&](const char* caption, const char* name, const char* start) {
        // An empty QGridLayout already reports one row, so the first caption lands in row 1 and
        // row 0 stays empty.
        int row = grid->rowCount();
        auto* captionLabel = new QLabel(QString::fromLatin1(caption), content);
        auto* value = new QLabel(QString::fromLatin1(start), content);
        value->setObjectName(QString::fromLatin1(name));
        // With the Ignored policy a long path cannot widen the column. The label's width then
        // follows the viewer's size and not its own text, which the fitting width relies on.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(captionLabel, row, 0);
        grid->addWidget(value, row, 1);
        return value;
    };
    ScannedFCL = addRow("Files scanned.", "ScannedFCL", "0");
    FoundedFCL = addRow("Files Found.", "FoundedFCL", "0");
    MatchedFCL = addRow("Files matched.", "MatchedFCL", "0");
    NotReadedFCL = addRow("Files not readed.", "NotReadedFCL", "0");
    FileQueueL = addRow("Files in queue", "FileQueueL", "0");
    ScanFolderL = addRow("Scanning folder", "ScanFolderL", "........");
    ScanFileL = addRow("Reading File", "ScanFileL", "........");
    grid->setColumnStretch(1, 1);

    PauseBtn = new QPushButton(QStringLiteral("&Pause"), content);
    PlayBtn = new QPushButton(QStringLiteral("&Continue"), content);
    StopBtn = new QPushButton(QStringLiteral("&Stop"), content);
    BitBtn1 = new QPushButton(QStringLiteral("&Hide"), content);
    PauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    PlayBtn->setObjectName(QStringLiteral("PlayBtn"));
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // "Continue" sits exactly where "Pause" is; one of the two is visible.
    auto* pausePlace = new QGridLayout;
    pausePlace->setContentsMargins(0, 0, 0, 0);
    pausePlace->addWidget(PauseBtn, 0, 0);
    pausePlace->addWidget(PlayBtn, 0, 0);
    PlayBtn->hide();
    // Both get the width of the wider caption, so the row does not shift when one replaces the
    // other.
    int buttonWidth = std::max(PauseBtn->sizeHint().width(), PlayBtn->sizeHint().width());
    PauseBtn->setMinimumWidth(buttonWidth);
    PlayBtn->setMinimumWidth(buttonWidth);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(pausePlace);
    buttons->addWidget(StopBtn);
    buttons->addWidget(BitBtn1);

    auto* inner = new QVBoxLayout(content);
    inner->addLayout(grid);
    inner->addStretch(1);
    inner->addLayout(buttons);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    ScanFolderL->installEventFilter(this);

    connect(PauseBtn, &QPushButton::clicked, this, &TProcessViewF::PauseBtnClick);
    // Both buttons share one handler, which decides by the state of the run and not by the button
    // that was clicked.
    connect(PlayBtn, &QPushButton::clicked, this, &TProcessViewF::PauseBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TProcessViewF::StopBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    resize(430, 240);
}

void TProcessViewF::SetScanned(int64_t count) { ScannedFCL->setText(QString::number(count)); }
void TProcessViewF::SetFound(int64_t count) { FoundedFCL->setText(QString::number(count)); }
void TProcessViewF::SetMatched(int64_t count) { MatchedFCL->setText(QString::number(count)); }
void TProcessViewF::SetNotRead(int64_t count) { NotReadedFCL->setText(QString::number(count)); }
void TProcessViewF::SetQueued(int64_t count) { FileQueueL->setText(QString::number(count)); }
void TProcessViewF::SetScanFolder(const QString& text) { ScanFolderL->setText(text); }
void TProcessViewF::SetScanFile(const QString& text) { ScanFileL->setText(text); }

// With letters 8 wide, a label of 300 gives 37.5 and so 38, one of 340 gives 42.5 and so 42, and
// one of 100 gives 12 and is raised to 25.
int TProcessViewF::FittingWidthFor(int labelWidth, int letterWidth) {
    // A font that reports no width would otherwise lead to a division by zero.
    if (letterWidth <= 0) return kMinFitWidth;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    int width = static_cast<int>(std::nearbyint(double(labelWidth) / letterWidth));
    return std::max(kMinFitWidth, width);
}

bool TProcessViewF::eventFilter(QObject* watched, QEvent* event) {
    // The fitting width follows the folder label, which follows the viewer's size.
    if (watched == ScanFolderL && event->type() == QEvent::Resize)
        fitWidth_ = FittingWidthFor(ScanFolderL->width(),
                                    ScanFolderL->fontMetrics().horizontalAdvance(QLatin1Char('A')));
    // The resize is only observed; passing it on lets the label handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void TProcessViewF::ShowRunning(bool running) {
    PauseBtn->setVisible(running);
    PlayBtn->setVisible(!running);
    if (marquee_) marquee_->SetActive(running);
}

void TProcessViewF::PauseBtnClick() {
    // While the walk runs, its links act on walk and worker together, so the branch for the worker
    // alone must not be reached as well.
    if (Ask(links_.WalkerRunning)) {
        if (Ask(links_.WalkerPaused)) {
            if (links_.ResumeWalker) links_.ResumeWalker();
            ShowRunning(true);
        } else {
            if (links_.PauseWalker) links_.PauseWalker();
            ShowRunning(false);
        }
        return;
    }
    // The walk is over: only the worker is left to pause or continue.
    if (!links_.QueueEmpty || links_.QueueEmpty()) return;
    // Read before the change, because the old state is also the new running state: a worker that
    // was paused now runs, so "Pause" is shown again.
    bool wasPaused = Ask(links_.WorkerPaused);
    if (links_.SetWorkerPaused) links_.SetWorkerPaused(!wasPaused);
    ShowRunning(wasPaused);
}

void TProcessViewF::StopBtnClick() {
    if (links_.Stop) links_.Stop();
}

void TProcessViewF::keyPressEvent(QKeyEvent* event) {
    // Escape has no meaning here; the viewer stays open.
    if (event->key() == Qt::Key_Escape) return;
    QWidget::keyPressEvent(event);
}
