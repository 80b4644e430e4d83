#pragma once
// The nine text styles in which matched text is drawn: style 0 plain black, styles
// 1 to 8 bold and underlined in one colour each; search item n uses style
// StyleOfItem(n). Build and read on the user-interface thread.

#include <QColor>
#include <QTextCharFormat>
#include <array>

class THighlightStyles {
public:
    static constexpr int kCount = 9;

    THighlightStyles();

    // The style at index 0..8; an index outside that range gives style 0.
    const QTextCharFormat& Style(int index) const;
    const QTextCharFormat& operator[](int index) const { return Style(index); }

    // The style that colours the matches of search item itemNo: (itemNo mod 8) + 1.
    static int StyleOfItem(int itemNo);
    // The text colour of a style (black outside 0..8).
    static QColor Colour(int index);

private:
    std::array<QTextCharFormat, kCount> styles_;
};
