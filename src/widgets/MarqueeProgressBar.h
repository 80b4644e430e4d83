#pragma once
// A progress bar that shows an endless moving block while Active, for a run whose
// length is not known.

#include <QProgressBar>
#include <QTimer>

class TMarqueeProgressBar : public QProgressBar {
    Q_OBJECT
public:
    static constexpr int kStepMs = 60;
    explicit TMarqueeProgressBar(QWidget* parent = nullptr);

    bool Active() const { return active_; }
    void SetActive(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer step_;
    int offset_ = 0;  // left edge of the moving block, in pixels
    bool active_ = false;
};
