/*
 * Turns the stored text of a matched line into coloured pieces and paints them from left to right
 * in a cell. DrawMatchLineCell parses the line on every call and keeps no state, so the same
 * functions serve any painter. Its caller must set the font on the painter first, because the
 * piece widths are measured with it.
 */
#include "views/MatchCellPainter.h"

#include <QFontMetrics>
#include <QPainter>

#include "text/QtText.h"
#include "text/RepLib.h"

namespace {
// Text without mnemonic processing, tabs expanded.
constexpr int kTextFlags = Qt::TextSingleLine | Qt::TextExpandTabs | Qt::AlignTop;
}  // namespace

// Red is the lowest byte: 65535 gives red 255, green 255, blue 0, which is yellow. Bits above the
// lowest 24 are ignored.
QColor MatchFileColour(long long value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::vector<TMatchPiece> ParseMatchPieces(const QString& line) {
    std::vector<TMatchPiece> pieces;
    PString rest = FromQString(line);
    for (;;) {
        PString colours = TakeField(rest);
        if (colours.empty()) break;
        PString text = TakeField(rest);
        // Without a comma the whole field is the foreground and the background field is empty.
        const size_t comma = colours.find(PChar(','));
        PString fg = colours.substr(0, comma);
        PString bg = comma == PString::npos ? PString() : colours.substr(comma + 1);
        // The text is unescaped only after the fields are split, so a separator that it brings
        // back cannot cut the piece.
        pieces.push_back({MatchFileColour(ParseInt(fg)), MatchFileColour(ParseInt(bg)),
                          ToQString(UnescapeField(text))});
    }
    return pieces;
}

void DrawLineNumberCell(QPainter& painter, const QRect& cell, const QString& number) {
    painter.fillRect(cell, Qt::white);
    painter.setPen(Qt::black);
    QRect r = cell.adjusted(2, 2, 0, 0);
    painter.drawText(r, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, number);
}

void DrawMatchLineCell(QPainter& painter, const QRect& cell, const QString& line) {
    painter.fillRect(cell, Qt::white);
    const QFontMetrics fm(painter.font());
    int x = cell.left();
    bool first = true;
    for (const TMatchPiece& piece : ParseMatchPieces(line)) {
        // QRect::right() is the last pixel inside the cell, hence the + 1. Pieces stop once fewer
        // than 3 pixels remain.
        if (cell.right() + 1 - x < 3) break;
        // A break inside a piece (a match across lines) is drawn as a blank.
        QString text = piece.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        int width = fm.horizontalAdvance(text);
        // Makes room for the 2 pixel indent that the first piece's text gets below.
        if (first) width += 2;
        // Keeps the last pixel column free: in a cell of 100 pixels starting at 0, a piece at x =
        // 90 gets at most 9.
        const int left = cell.right() + 1 - x - 1;
        if (width > left) width = left;
        QRect r(x, cell.top() + 2, width, cell.height() - 2);
        painter.fillRect(r, piece.Background);
        painter.setPen(piece.Foreground);
        painter.drawText(r.adjusted(first ? 2 : 0, 0, 0, 0), kTextFlags | Qt::AlignLeft, text);
        x += width;
        first = false;
    }
}
