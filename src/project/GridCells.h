#pragma once
// Small helpers for the window's string grids: a title row (the header) and data rows
// of read-only text cells, always at least one (empty) row like a classic string grid.

#include <QString>
#include <QStringList>
#include <vector>

class QTableWidget;

// Sets the titles and widths of the columns.
void SetGridColumns(QTableWidget* grid, const QStringList& titles, const std::vector<int>& widths);
// Sets the number of data rows; 0 keeps one empty row.
void SetGridDataRows(QTableWidget* grid, int count);
// Writes a read-only text cell.
void SetGridCell(QTableWidget* grid, int row, int column, const QString& text);
// The text of a cell, empty when it has none.
QString GridCell(const QTableWidget* grid, int row, int column);
// Empties every cell of a row.
void ClearGridRow(QTableWidget* grid, int row);
