/*
 * Shows a cell's whole text as a tool tip when the cell cuts it off. An event filter on the view's
 * viewport catches the tool tip request, finds the cell and applies the caller's rules, or the
 * defaults where a rule is empty.
 */
#include "widgets/CutOffTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace {

class TCutOffTipFilter : public QObject {
public:
    TCutOffTipFilter(QAbstractItemView* view, TCutOffTipRules rules)
        : QObject(view), view_(view), rules_(std::move(rules)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != view_->viewport() || event->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        // Returning false leaves empty areas and cells with their own tip to the view.
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) return false;
        const QString text =
            rules_.FullText ? rules_.FullText(index) : index.data(Qt::DisplayRole).toString();
        const QRect cell = view_->visualRect(index);
        const bool cut =
            rules_.IsCut ? rules_.IsCut(index, cell, text) : TextCutOff(view_, cell, text);
        if (cut && !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
        else
            QToolTip::hideText();
        // The request is consumed even when no tip is shown, after a tip left from another cell
        // has been hidden.
        return true;
    }

private:
    QAbstractItemView* view_;
    TCutOffTipRules rules_;
};

}  // namespace

bool TextCutOff(const QAbstractItemView* view, const QRect& cell, const QString& text) {
    if (text.contains(QLatin1Char('\n'))) return true;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a frame margin of 2, margin is 3, so in a cell 100 wide text over 94 counts as cut.
    return view->fontMetrics().horizontalAdvance(text) > cell.width() - 2 * margin;
}

void ShowCutOffCellTips(QAbstractItemView* view, TCutOffTipRules rules) {
    view->viewport()->installEventFilter(new TCutOffTipFilter(view, std::move(rules)));
}
