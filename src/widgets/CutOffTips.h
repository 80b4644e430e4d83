#pragma once
// Tool tips for cells that show their text cut off: the cell's whole text appears when
// the mouse rests on it. User-interface thread only.

#include <QString>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QRect;

struct TCutOffTipRules {
    // The whole text of a cell (default: its display text).
    std::function<QString(const QModelIndex&)> FullText;
    // Whether the cell at rect shows text cut off (default: the text, or one of its lines,
    // is wider than the cell less the view's text margins, or it holds several lines).
    std::function<bool(const QModelIndex&, const QRect&, const QString&)> IsCut;
};

// Installs the tips on view; a cell with a tool tip of its own keeps that one.
void ShowCutOffCellTips(QAbstractItemView* view, TCutOffTipRules rules = {});

// The default test of TCutOffTipRules::IsCut for a cell of view.
bool TextCutOff(const QAbstractItemView* view, const QRect& cell, const QString& text);
