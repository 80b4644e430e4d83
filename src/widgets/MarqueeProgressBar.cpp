#include "widgets/MarqueeProgressBar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>

TMarqueeProgressBar::TMarqueeProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    step_.setInterval(kStepMs);
    connect(&step_, &QTimer::timeout, this, [this] {
        offset_ += std::max(2, width() / 40);
        if (offset_ > width()) offset_ = -width() / 4;
        update();
    });
}

void TMarqueeProgressBar::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        offset_ = -width() / 4;
        step_.start();
    } else {
        step_.stop();
    }
    update();
}

void TMarqueeProgressBar::paintEvent(QPaintEvent* event) {
    QProgressBar::paintEvent(event);
    if (!active_) return;
    // The style's own busy animation runs on its own clock; drawing the block here
    // keeps the 60 ms step and stops exactly when the run is paused.
    QPainter painter(this);
    QRect block(offset_, 2, std::max(8, width() / 4), height() - 4);
    painter.fillRect(block.intersected(rect().adjusted(2, 2, -2, -2)),
                     palette().color(QPalette::Highlight));
}
