/*
 * Fills and reads a QTableWidget whose cells get an item only when text is first written to them.
 * A cell without an item therefore reads as an empty string, and clearing a row blanks the items
 * it has instead of deleting them.
 */
#include "search/ui/GridCells.h"

#include <QHeaderView>
#include <QTableWidget>

void SetGridColumns(QTableWidget* grid, const QStringList& titles, const std::vector<int>& widths) {
    grid->setColumnCount(static_cast<int>(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < static_cast<int>(widths.size()) && c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

// A grid keeps at least one row: a count of 0 or below gives 1, which then reads as blank.
void SetGridDataRows(QTableWidget* grid, int count) { grid->setRowCount(count < 1 ? 1 : count); }

void SetGridCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;  // owned by the grid
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

QString GridCell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void ClearGridRow(QTableWidget* grid, int row) {
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (QTableWidgetItem* item = grid->item(row, c)) {
            item->setText(QString());
            item->setIcon(QIcon());
        }
    }
}
