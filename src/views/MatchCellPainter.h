#pragma once
// Draws the two cells of one matched-line row, on screen and on a printed page:
// the line number right-aligned, and the line as coloured pieces ("fg,bg;text;"
// repeated, colours as red + green * 256 + blue * 65536, texts escaped).
// User-interface thread only.

#include <QColor>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

struct TMatchPiece {
    QColor Foreground;
    QColor Background;
    QString Text;
};

// The pieces of a row's line part, in order; stops at the first empty colour pair.
std::vector<TMatchPiece> ParseMatchPieces(const QString& line);
// A colour value of the matches file as a colour.
QColor MatchFileColour(long long value);

void DrawLineNumberCell(QPainter& painter, const QRect& cell, const QString& number);
void DrawMatchLineCell(QPainter& painter, const QRect& cell, const QString& line);
