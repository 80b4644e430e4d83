/*
 * Keeps text grids whose cells get an item at the first write, so a cell without one reads as
 * empty text and is skipped when a row is cleared. Cell texts stay when the row count changes,
 * except in rows that are cut off.
 */
#include "project/GridCells.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

void SetGridColumns(QTableWidget* grid, const QStringList& titles, const std::vector<int>& width) {
    grid->setColumnCount(static_cast<int>(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    // The widths are the minimum; a title never gets cut off.
    const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < static_cast<int>(width.size()) && c < grid->columnCount(); ++c) {
        // The 14 pixels leave room around the title: a title 50 wide with a requested width of 40
        // gives a column of 64.
        const int titleWidth = metrics.horizontalAdvance(titles[c]) + 14;
        grid->setColumnWidth(c, std::max(width[static_cast<size_t>(c)], titleWidth));
    }
}

void SetGridDataRows(QTableWidget* grid, int count) {
    // Taken before the resize, so that just the added rows get a header item: growing from 3 to 5
    // labels rows 3 and 4.
    const int old = grid->rowCount();
    grid->setRowCount(count < 1 ? 1 : count);
    // Row headers stay blank: the first column shows the number, the header is a handle.
    for (int r = old; r < grid->rowCount(); ++r)
        grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
}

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
