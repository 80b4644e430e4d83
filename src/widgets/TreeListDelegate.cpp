/*
 * Paints the cells of a TTreeList in two layers. The style first draws the background, selection
 * and focus from a copy of the option with text and icon removed. The icon and text are then
 * painted by hand at the places that the tree's CellLayout works out, so layout stays with the
 * tree and drawing stays here.
 */
#include "widgets/TreeListDelegate.h"

#include <QApplication>
#include <QPainter>

#include "widgets/SysImageList.h"
#include "widgets/TreeList.h"

TTreeListDelegate::TTreeListDelegate(TTreeList* tree) : QStyledItemDelegate(tree), tree_(tree) {}

void TTreeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Background, selection and focus only: text and icon are drawn below.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const TTreeList::TCellLayout cell = tree_->CellLayout(index, option.rect, option.font);
    if (!cell.IconRect.isNull()) {
        const int imageIndex = index.data(TTreeList::kImageIndexRole).toInt();
        const QIcon icon = tree_->ImageList()->Icon(imageIndex);
        icon.paint(painter, cell.IconRect, Qt::AlignCenter, QIcon::Normal);
    }
    if (cell.Text.isEmpty()) return;
    // The pen, font and clip set below would otherwise carry over to whatever is painted next with
    // this painter.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const auto group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->setClipRect(cell.TextRect);
    painter->drawText(cell.TextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      cell.Text);
    painter->restore();
}

QSize TTreeListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The base hint keeps its width; the height can only grow. With a font height of 16 the text
    // asks for 20, and an icon 24 high raises that to 26.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    int height = option.fontMetrics.height() + 4;
    if (tree_->ImageList()) height = std::max(height, tree_->ImageList()->IconSize().height() + 2);
    size.setHeight(std::max(size.height(), height));
    return size;
}
