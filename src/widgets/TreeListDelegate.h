#pragma once
// Draws the rows of TTreeList: a row whose text holds "|" as columns aligned to
// the header sections, left-aligned and cut with an ellipsis; a row without "|"
// in one piece across the whole width. Icons come from the tree's image list and
// are drawn the same whether the row is selected or not.

#include <QStyledItemDelegate>

class TTreeList;

class TTreeListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TTreeListDelegate(TTreeList* tree);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TTreeList* tree_;
};
