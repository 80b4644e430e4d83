/*
 * Keeps each row's whole text, image index and data in roles of column 0 and derives the column
 * texts from it. AddRow() fills an item already in the tree; NewRow() makes a detached one, which
 * for a text with separators is a TColumnsRow that splits its text on demand. CellLayout() works
 * out where icon and text go, and serves ShownText() and the cut-off tips alike. SetSections() has
 * to come before the rows, because fields beyond the current column count are not shown.
 */
#include "widgets/TreeList.h"

#include <QFontMetrics>
#include <QScrollBar>

#include "widgets/CutOffTips.h"
#include "widgets/MyHeader.h"
#include "widgets/SysImageList.h"
#include "widgets/TreeListDelegate.h"

TTreeList::TTreeList(QWidget* parent) : QTreeWidget(parent) {
    header_ = new Tmyheader(this);
    setHeader(header_);
    setItemDelegate(new TTreeListDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
    // A cell drawn with an ellipsis shows its whole text as its tool tip.
    ShowCutOffCellTips(this, {.FullText = nullptr,
                              .IsCut = [this](const QModelIndex& index, const QRect& cell,
                                              const QString& text) {
                                  // CellLayout() shortens the text only when it does not fit, so
                                  // any difference means the cell is cut.
                                  return CellLayout(index, cell, font()).Text != text;
                              }});
    // During a drag the rows are only repainted; the full layout waits for SectionDragFinished.
    connect(header_, &QHeaderView::sectionResized, viewport(), [this] { viewport()->update(); });
    connect(header_, &Tmyheader::SectionDragFinished, this, &TTreeList::Relayout);
}

void TTreeList::SetSections(const QVector<TTreeSection>& sections) {
    // The columns must exist before their captions are set and their sections resized.
    setColumnCount(static_cast<int>(sections.size()));
    QTreeWidgetItem* head = headerItem();
    for (int c = 0; c < sections.size(); ++c) {
        head->setText(c, sections[c].Caption);
        head->setTextAlignment(c, sections[c].Alignment | Qt::AlignVCenter);
        header_->resizeSection(c, sections[c].Width);
    }
}

void TTreeList::SetImageList(TSysImageList* imageList) {
    imageList_ = imageList;
    if (imageList_) setIconSize(imageList_->IconSize());
    viewport()->update();
}

QStringList TTreeList::SplitRow(const QString& text) {
    if (!text.contains(kSeparator)) return {text};
    // "a|b|" splits into "a", "b" and an empty piece, which is dropped below. Empty fields in the
    // middle stay, so "a||b" gives three fields and later columns do not shift.
    QStringList fields = text.split(kSeparator);
    // Every field is closed by "|": the piece after the last one is not a field.
    if (text.endsWith(kSeparator)) fields.removeLast();
    return fields;
}

QTreeWidgetItem* TTreeList::AddRow(QTreeWidgetItem* parent, const QString& text, int imageIndex,
                                   const QVariant& data) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    FillRow(item, text, imageIndex, data);
    return item;
}

namespace {

// A row of columns whose texts are read from its row text when asked for, so that
// making one stores a text rather than one per column. What it answers is what
// TTreeList::FillRow would have stored; once anything of it is set, it stores it all
// as a plain row does.
class TColumnsRow : public QTreeWidgetItem {
public:
    // The column count is fixed here; sections added later do not bring out further fields of this
    // row while it is lazy.
    TColumnsRow(const QString& text, int imageIndex, const QVariant& data, int columns)
        : text_(text), data_(data), imageIndex_(imageIndex), columns_(columns) {}

    QVariant data(int column, int role) const override {
        if (!lazy_) return QTreeWidgetItem::data(column, role);
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return column >= 0 && column < columns_ ? Field(column) : QVariant();
            case TTreeList::kRowTextRole:
                return column == 0 ? QVariant(text_) : QVariant();
            case TTreeList::kImageIndexRole:
                return column == 0 ? QVariant(imageIndex_) : QVariant();
            case TTreeList::kRowDataRole:
                return column == 0 ? data_ : QVariant();
            default:
                // Other roles, such as a font or colour, live in the base item and can be set
                // without ending the lazy state.
                return QTreeWidgetItem::data(column, role);
        }
    }

    void setData(int column, int role, const QVariant& value) override {
        // All derived values must be stored before one is changed: after that data() reads only
        // the base item, and the untouched columns would come out empty.
        if (lazy_ &&
            (role == Qt::DisplayRole || role == Qt::EditRole || role == TTreeList::kRowTextRole ||
             role == TTreeList::kImageIndexRole || role == TTreeList::kRowDataRole))
            Store();
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    // Field column of the text, as SplitRow splits it.
    QVariant Field(int column) const {
        // For "a|b|" column 1 skips past the first separator to from = 2, finds the next at 3 and
        // returns "b". Column 2 starts at 4, the end of the text, and returns an empty QVariant,
        // as a plain row does for a column never filled.
        qsizetype from = 0;
        for (int c = 0; c < column; ++c) {
            from = text_.indexOf(TTreeList::kSeparator, from);
            if (from < 0) return QVariant();
            ++from;
        }
        const qsizetype end = text_.indexOf(TTreeList::kSeparator, from);
        if (end >= 0) return QVariant(text_.mid(from, end - from));
        // The piece after the last '|' is a field unless the text ends with the '|'.
        return from < text_.size() ? QVariant(text_.mid(from)) : QVariant();
    }

    void Store() {
        // Cleared first so that data() answers from the base item from here on. The calls below
        // name QTreeWidgetItem to go past this class's own setData().
        lazy_ = false;
        const QStringList fields = TTreeList::SplitRow(text_);
        QTreeWidgetItem::setData(0, TTreeList::kRowTextRole, text_);
        QTreeWidgetItem::setData(0, TTreeList::kImageIndexRole, imageIndex_);
        QTreeWidgetItem::setData(0, TTreeList::kRowDataRole, data_);
        for (int c = 0; c < fields.size() && c < columns_; ++c)
            QTreeWidgetItem::setData(c, Qt::DisplayRole, fields[c]);
    }

    bool lazy_ = true;
    QString text_;
    QVariant data_;
    int imageIndex_;
    int columns_;
};

}  // namespace

QTreeWidgetItem* TTreeList::NewRow(const QString& text, int imageIndex, const QVariant& data) {
    // A detached item has no view to span it in. While addingRows_ is set, FillRow() puts a folder
    // row in toSpan_ instead, and EndRows() spans it once it is in the tree.
    Q_ASSERT(addingRows_);
    if (text.contains(kSeparator)) return new TColumnsRow(text, imageIndex, data, columnCount());
    auto* item = new QTreeWidgetItem();
    FillRow(item, text, imageIndex, data);
    return item;
}

void TTreeList::FillRow(QTreeWidgetItem* item, const QString& text, int imageIndex,
                        const QVariant& data) {
    item->setData(0, kRowTextRole, text);
    item->setData(0, kImageIndexRole, imageIndex);
    item->setData(0, kRowDataRole, data);
    if (text.contains(kSeparator)) {
        const QStringList fields = SplitRow(text);
        // Fields beyond the last column are left out of the cells but remain in kRowTextRole, so
        // RowText() still returns them.
        for (int c = 0; c < fields.size() && c < columnCount(); ++c) item->setText(c, fields[c]);
    } else {
        item->setText(0, text);
        if (addingRows_)
            toSpan_.append(item);
        else
            item->setFirstColumnSpanned(true);
    }
}

void TTreeList::BeginRows() { addingRows_ = true; }

// Works on plain pointers gathered since BeginRows(), so none of those folder rows may be deleted
// before this call.
void TTreeList::EndRows() {
    addingRows_ = false;
    // The first lays the tree out; the others find no layout pending.
    for (QTreeWidgetItem* item : std::as_const(toSpan_)) item->setFirstColumnSpanned(true);
    toSpan_.clear();
}

QString TTreeList::RowText(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRowTextRole).toString() : QString();
}

QVariant TTreeList::RowData(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRowDataRole) : QVariant();
}

// Rows deeper down keep their expanded state and show it again when their parent is reopened.
void TTreeList::CollapseTopLevel() {
    for (int i = 0; i < topLevelItemCount(); ++i) topLevelItem(i)->setExpanded(false);
}

void TTreeList::Relayout() {
    doItemsLayout();
    viewport()->update();
}

// Works in the coordinates of cellRect and takes the font from the caller, as the cut depends on
// its metrics. The model index must belong to this tree, since the view is asked whether its row
// is spanned.
TTreeList::TCellLayout TTreeList::CellLayout(const QModelIndex& index, const QRect& cellRect,
                                             const QFont& font) const {
    TCellLayout cell;
    const int column = index.column();
    const bool spanned = isFirstColumnSpanned(index.row(), index.parent());
    QRect text = cellRect;
    if (column == 0) {
        const int imageIndex = index.data(kImageIndexRole).toInt();
        int left = cellRect.left() + 2;
        // Index -1 gives a null icon, so the text then starts 2 pixels in, with no gap left for a
        // picture.
        if (imageList_ && !imageList_->Icon(imageIndex).isNull()) {
            const QSize size = imageList_->IconSize();
            const int top = cellRect.top() + (cellRect.height() - size.height()) / 2;
            cell.IconRect = QRect(QPoint(left, top), size);
            // QRect::right() is the last pixel inside, hence the + 1 before the gap of 4. In a
            // cell starting at 0, a 16-pixel icon covers 2 to 17 and the text starts at 22.
            left = cell.IconRect.right() + 1 + 4;
        }
        text.setLeft(left);
        // A folder row runs across the whole width; a first column stops 4 pixels
        // before its section's right edge.
        text.setRight(spanned ? cellRect.right() - 1 : cellRect.right() - 4);
    } else {
        text.setLeft(cellRect.left() + kColumnIndent);
        text.setRight(cellRect.right() - 1);
    }
    cell.TextRect = text;
    // Column 0 of a spanned row holds the whole text, so the same elision serves folder rows and
    // columns.
    const QString full = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(font);
    cell.Text =
        text.width() > 0 ? metrics.elidedText(full, Qt::ElideRight, text.width()) : QString();
    return cell;
}

QString TTreeList::ShownText(const QTreeWidgetItem* item, int column) const {
    if (!item) return QString();
    const QModelIndex index = indexFromItem(item, column);
    const QRect rect = visualRect(index);
    // The view gives an invalid rectangle for an item it does not lay out, such as a child of a
    // collapsed row.
    if (!rect.isValid()) return QString();
    return CellLayout(index, rect, font()).Text;
}

// The base call sets the scroll step anew each time the geometry is updated, so setting it once in
// the constructor would not last.
void TTreeList::updateGeometries() {
    QTreeWidget::updateGeometries();
    // The view sets its own step; scrolling sideways moves 15 pixels per line.
    horizontalScrollBar()->setSingleStep(15);
}
