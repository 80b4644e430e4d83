#pragma once
// The text of the detail view in its three layouts and where the matches fall in it.
// Positions of the shown text count every line break as two characters (CR LF); the
// editor's document counts one, ShownToDoc translates. No widgets; any thread.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/MatchRec.h"

enum TDetailMode { dmNormal = 0, dmHex = 1, dm80Column = 3 };

// One highlighted match: its start in the searched text (from 0) and the stretch of
// the shown text that stands for it (the last one selected; in hex its characters).
struct TNavRec {
    int32_t Position = 0;
    int32_t SelStart = 0;
    int32_t SelLength = 0;
    int32_t Marked = 1;
};
using TIndxArray = std::vector<TNavRec>;

// A highlighted stretch of the shown text in the style of a search item.
struct TStretch {
    int32_t Start = 0;
    int32_t Length = 0;
    int Style = 0;
};

// The content of a detail window: one unit per searched character (in the 8-bit
// program a byte value, in the UTF-16 program a UTF-16 unit).
struct TDetailContent {
    std::u16string Chars;
    // Normal layout: for every inserted character, the position (from 1) of the file
    // character it was inserted in front of; ascending.
    std::vector<int32_t> Inserted;

    // Repairs line breaks (a CR before a lone LF, an LF after a lone CR that is not the
    // last character) and puts a space in front of a leading "{" or "}".
    static TDetailContent Repaired(std::u16string_view chars);
    // The same, taking over chars as they are when nothing needs repairing.
    static TDetailContent Repaired(std::u16string&& chars);
    // The number of inserted characters in front of content offset o (from 0).
    int32_t InsertedBefore(int32_t o) const;
};

class TShownText {
public:
    // Builds the shown text of content in mode. byteChars maps the 256 byte values to
    // the characters shown for them in the normal layout (null: the values themselves).
    TShownText(const TDetailContent& content, int mode, const char16_t* byteChars = nullptr);

    int Mode() const { return mode_; }
    // The editor's text: one '\n' per line break.
    const QString& Display() const { return display_; }
    // The shown text with CR LF line breaks (for saving).
    QString WithCrLf() const;
    int32_t ShownToDoc(int32_t shown) const;

    // Hex layout: the column of the first hex digit of byte column c on a line whose
    // offset is offset, and the column of the characters.
    static int HexDigitColumn(int64_t offset, int c);
    static constexpr int kHexCharColumn = 62;
    static constexpr int kHexLine = 80;
    static constexpr int kColumnLine = 82;

    // Merges the items' match lists by position, advancing their cursors, and returns
    // the stretches to highlight in order (item k in style (k mod 8) + 1), filling nav.
    // progress(percent) may return false to cancel (the result is then empty).
    std::vector<TStretch> Highlight(const TDetailContent& content, THVNFileCntArr& items,
                                    TIndxArray& nav,
                                    const std::function<bool(int)>& progress = {}) const;

private:
    int mode_;
    QString display_;
    std::vector<int32_t> lfPositions_;  // normal layout: shown position of each pair's LF
};

// The navigation commands over nav, from the caret (a shown position); -1: none.
int FirstWord(const TIndxArray& nav);
int LastWord(const TIndxArray& nav);
int NextMatch(const TIndxArray& nav, int32_t caret);
int PriorWord(const TIndxArray& nav, int32_t caret);
