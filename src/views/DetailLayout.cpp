/*
 * Turns a file's characters into the text a detail window shows and works out where matches fall
 * in it. The content is repaired first, which records where characters were added; a TShownText is
 * then built from it for one layout, and Highlight uses the same content to turn match positions
 * into stretches and navigation records. The fixed-width layouts find a place by arithmetic on
 * constant line lengths, while the normal one searches sorted lists of added characters and line
 * feeds. The navigation functions at the end work on the records that Highlight filled.
 */
#include "views/DetailLayout.h"

#include <algorithm>

namespace {

const char16_t kHexDigits[] = u"0123456789ABCDEF";

// Five digits last up to offset 0xFFFFF; 0x100000 needs six. The constructor and HexDigitColumn
// both take the width from here, so the drawn digits and the computed columns agree.
int OffsetDigits(int64_t offset) {
    int digits = 1;
    while (offset >= 16) {
        offset /= 16;
        ++digits;
    }
    return std::max(5, digits);
}

}  // namespace

TDetailContent TDetailContent::Repaired(std::u16string_view in) {
    TDetailContent c;
    c.Chars.reserve(in.size() + in.size() / 16 + 2);
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t ch = in[i];
        const int32_t pos = static_cast<int32_t>(i + 1);
        if (i == 0 && (ch == u'{' || ch == u'}')) {
            c.Chars.push_back(u' ');
            c.Inserted.push_back(pos);
        }
        // For a, LF, b the result is a, CR, LF, b, and Inserted holds 2, the position of the LF in
        // the input.
        if (ch == u'\n' && (i == 0 || in[i - 1] != u'\r')) {
            c.Chars.push_back(u'\r');
            c.Inserted.push_back(pos);
        }
        c.Chars.push_back(ch);
        // The added LF stands in front of the next input character, hence pos + 1. That character
        // is not an LF, so the rule above adds nothing at the same spot and Inserted stays
        // ascending.
        if (ch == u'\r' && i + 1 < n && in[i + 1] != u'\n') {
            c.Chars.push_back(u'\n');
            c.Inserted.push_back(pos + 1);
        }
    }
    return c;
}

TDetailContent TDetailContent::Repaired(std::u16string&& chars) {
    const std::u16string_view in(chars);
    bool clean = in.empty() || (in[0] != u'{' && in[0] != u'}');
    // Visits just the line-break characters and stops at the first one without its partner. A CR
    // at the very end passes, as it does in the copying overload.
    for (size_t i = in.find_first_of(u"\r\n"); clean && i != std::u16string_view::npos;
         i = in.find_first_of(u"\r\n", i + 1)) {
        if (in[i] == u'\n')
            clean = i > 0 && in[i - 1] == u'\r';
        else
            clean = i + 1 >= in.size() || in[i + 1] == u'\n';
    }
    if (!clean) return Repaired(in);
    TDetailContent c;
    c.Chars = std::move(chars);
    return c;
}

// A binary search, so Inserted has to stay ascending. With Inserted {2} from a, LF, b, offset 0
// gives 0 and offset 1 gives 1: the LF moves from index 1 to index 2 of Chars.
int32_t TDetailContent::InsertedBefore(int32_t o) const {
    // Inserted in front of file positions 1..o+1 (the byte at offset o is o + 1).
    return static_cast<int32_t>(std::upper_bound(Inserted.begin(), Inserted.end(), o + 1) -
                                Inserted.begin());
}

// Counts the ";", the digits, two spaces, three columns per byte and one more after each group of
// four. At offset 0, byte 0 starts in column 8 and byte 4 in 8 + 12 + 1 = 21. The constructor's
// hex loop must write the same spacing.
int TShownText::HexDigitColumn(int64_t offset, int c) {
    return 1 + OffsetDigits(offset) + 2 + 3 * c + c / 4;
}

TShownText::TShownText(const TDetailContent& content, int mode, const char16_t* byteChars)
    : mode_(mode) {
    const std::u16string& s = content.Chars;
    const size_t n = s.size();
    auto visible = [](char16_t ch) {
        return ch >= 32 && ch <= 126 && ch != u'{' && ch != u'}' ? QChar(ch) : QChar(u'.');
    };
    if (mode == dmNormal) {
        // Sized for the longest outcome and cut to len afterwards, since a CR LF pair yields one
        // character.
        display_.resize(static_cast<qsizetype>(n));
        QChar* out = display_.data();
        qsizetype len = 0;
        for (size_t i = 0; i < n; ++i) {
            char16_t ch = s[i];
            if (ch == u'\r' && i + 1 < n && s[i + 1] == u'\n') {
                out[len++] = QChar(u'\n');
                // The index of the LF in Chars is also its shown position, because shown positions
                // count both characters of the pair.
                lfPositions_.push_back(static_cast<int32_t>(i + 1));
                ++i;
                continue;
            }
            // A CR without an LF, as at the end of the text, shows as a break but gets no entry,
            // so ShownToDoc subtracts nothing for it.
            if (ch == u'\r') {
                out[len++] = QChar(u'\n');
                continue;
            }
            if (ch < 32 && ch != u'\t' && ch != u'\n')
                ch = u'.';
            else if (byteChars && ch < 256)
                ch = byteChars[ch];
            out[len++] = QChar(ch);
        }
        display_.truncate(len);
    } else if (mode == dm80Column) {
        display_.reserve(static_cast<qsizetype>(n + n / 80 + 1));
        for (size_t i = 0; i < n; i += 80) {
            for (size_t j = i; j < std::min(n, i + 80); ++j) display_.append(visible(s[j]));
            display_.append(QChar(u'\n'));
        }
    } else {
        // 62 columns in front of the characters, 16 characters and the break make 79.
        display_.reserve(static_cast<qsizetype>((n / 16 + 1) * 79));
        for (size_t i = 0; i < n; i += 16) {
            const int count = static_cast<int>(std::min<size_t>(16, n - i));
            const int digits = OffsetDigits(static_cast<int64_t>(i));
            display_.append(QChar(u';'));
            for (int d = digits - 1; d >= 0; --d)
                display_.append(QChar(kHexDigits[(i >> (4 * d)) & 15]));
            display_.append(QLatin1String("  "));
            for (int c = 0; c < count; ++c) {
                const char16_t ch = s[i + static_cast<size_t>(c)];
                if (ch > 0xFF) {
                    display_.append(QLatin1String(".."));
                } else {
                    display_.append(QChar(kHexDigits[ch >> 4]));
                    display_.append(QChar(kHexDigits[ch & 15]));
                }
                display_.append(QChar(u' '));
                if (c % 4 == 3) display_.append(QChar(u' '));
            }
            // Up to here the line holds digits, dots and spaces after its ";", so the last ";"
            // marks its start. This must run before the characters are appended, as they may
            // contain a ";" too.
            const qsizetype lineStart = display_.lastIndexOf(QChar(u';'));
            while (display_.size() - lineStart < kHexCharColumn) display_.append(QChar(u' '));
            for (int c = 0; c < count; ++c) {
                const char16_t ch = s[i + static_cast<size_t>(c)];
                display_.append(ch >= 32 && ch <= 126 ? QChar(ch) : QChar(u'.'));
            }
            display_.append(QChar(u'\n'));
        }
    }
}

QString TShownText::WithCrLf() const {
    QString text = display_;
    text.replace(QChar(u'\n'), QLatin1String("\r\n"));
    return text;
}

int32_t TShownText::ShownToDoc(int32_t shown) const {
    switch (mode_) {
        case dm80Column:
            // Columns 80 and 81 are the CR and LF, and both land on the document's single break.
            // Shown position 82, the start of the second line, becomes 81.
            return shown / kColumnLine * (kColumnLine - 1) +
                   std::min(shown % kColumnLine, kColumnLine - 2);
        case dmHex:
            return shown / kHexLine * (kHexLine - 1) + std::min(shown % kHexLine, kHexLine - 2);
        default:
            // Takes off one for each pair whose LF lies at or before shown. With an LF at 2, shown
            // 1 stays 1, 2 becomes 1 and 3 becomes 2.
            return shown - static_cast<int32_t>(
                               std::upper_bound(lfPositions_.begin(), lfPositions_.end(), shown) -
                               lfPositions_.begin());
    }
}

std::vector<TStretch> TShownText::Highlight(const TDetailContent& content, THVNFileCntArr& items,
                                            TIndxArray& nav,
                                            const std::function<bool(int)>& progress) const {
    std::vector<TStretch> stretches;
    const int64_t size = static_cast<int64_t>(content.Chars.size());
    int64_t threshold = 0;
    int lastPercent = 60;
    for (THVNFileCnt& item : items) item.Cursor = 0;
    for (;;) {
        int choice = -1;
        for (int k = 0; k < static_cast<int>(items.size()); ++k) {
            const THVNFileCnt& it = items[static_cast<size_t>(k)];
            if (it.Cursor >= static_cast<int32_t>(it.Matches.size())) continue;
            const int64_t pos = it.Matches[static_cast<size_t>(it.Cursor)].Position;
            if (choice < 0) {
                choice = k;
                continue;
            }
            const THVNFileCnt& ch = items[static_cast<size_t>(choice)];
            const int64_t chosenPos = ch.Matches[static_cast<size_t>(ch.Cursor)].Position;
            // The comparison is strict, so on equal positions the item earlier in the list keeps
            // its turn.
            if (chosenPos > threshold && pos > threshold && pos < chosenPos) choice = k;
        }
        if (choice < 0) break;
        THVNFileCnt& chosen = items[static_cast<size_t>(choice)];
        const TMatchRec m = chosen.Matches[static_cast<size_t>(chosen.Cursor++)];
        threshold = static_cast<int64_t>(m.Position) + 1;
        const int style = choice % 8 + 1;
        const int64_t o = static_cast<int64_t>(m.Position) - 1;
        // Cuts a match that would run past the end of the content.
        const int64_t n = std::min<int64_t>(m.Length, size - o);
        if (o < 0 || o >= size) break;
        TNavRec rec;
        rec.Position = static_cast<int32_t>(o);
        if (n > 0) {
            if (mode_ == dmNormal) {
                // Start and end are shifted separately so that characters added inside the match
                // are covered. Offsets 0 to 2 of a, LF, b give start 0 and end 2 + 1 + 1 = 4.
                const int32_t start =
                    static_cast<int32_t>(o) + content.InsertedBefore(static_cast<int32_t>(o));
                const int32_t end = static_cast<int32_t>(o + n - 1) +
                                    content.InsertedBefore(static_cast<int32_t>(o + n - 1)) + 1;
                stretches.push_back({start, end - start, style});
            } else {
                const int64_t width = mode_ == dm80Column ? 80 : 16;
                // One round per line the match touches. In the 80-column layout, offset 78 with
                // length 5 gives start 78, length 2, then start 82, length 3.
                for (int64_t line = o / width; line <= (o + n - 1) / width; ++line) {
                    const int c1 = static_cast<int>(std::max(o, line * width) - line * width);
                    const int c2 = static_cast<int>(std::min(o + n - 1, line * width + width - 1) -
                                                    line * width);
                    if (mode_ == dm80Column) {
                        stretches.push_back(
                            {static_cast<int32_t>(line * kColumnLine + c1), c2 - c1 + 1, style});
                        continue;
                    }
                    const int64_t offset = line * 16;
                    const bool continues = o + n - 1 > line * width + width - 1;
                    const int from = HexDigitColumn(offset, c1);
                    // When the match goes on in the next line, the gap after byte 15 is
                    // highlighted as well: at offset 0 the stretch ends at 56 + 4 = 60. Otherwise
                    // it ends with the second digit of its last byte.
                    const int to = continues ? HexDigitColumn(offset, c2) + 3 + (c2 % 4 == 3)
                                             : HexDigitColumn(offset, c2) + 2;
                    const int32_t base = static_cast<int32_t>(line * kHexLine);
                    stretches.push_back({base + from, to - from, style});
                    stretches.push_back({base + kHexCharColumn + c1, c2 - c1 + 1, style});
                }
            }
            rec.SelStart = stretches.back().Start;
            rec.SelLength = stretches.back().Length;
        }
        // A match without length still gets a record, with its selection left at 0, so nav and the
        // stretches can differ in count.
        nav.push_back(rec);
        if (progress && size > 0) {
            // Highlighting covers 60 to 100 of the progress scale and reports after a rise of at
            // least 3, so 63 is the lowest value passed on.
            const int percent = 60 + static_cast<int>(40 * o / size);
            if (percent > lastPercent + 2) {
                lastPercent = percent;
                if (!progress(percent)) {
                    nav.clear();
                    return {};
                }
            }
        }
        if (o >= size - 1) break;
    }
    return stretches;
}

int FirstWord(const TIndxArray& nav) {
    for (size_t i = 0; i < nav.size(); ++i)
        if (nav[i].Position >= 0) return static_cast<int>(i);
    return -1;
}

// Compares starts instead of taking the last record: a long match is recorded with its stretch on
// its last line, which can lie behind the stretches of matches that begin after it.
int LastWord(const TIndxArray& nav) {
    int best = -1;
    for (size_t i = 0; i < nav.size(); ++i)
        if (best < 0 || nav[i].SelStart > nav[static_cast<size_t>(best)].SelStart)
            best = static_cast<int>(i);
    return best;
}

// A match starting exactly at the caret is passed over, so repeating the command moves on from the
// selected one.
int NextMatch(const TIndxArray& nav, int32_t caret) {
    for (size_t i = 0; i < nav.size(); ++i)
        if (nav[i].SelStart > caret) return static_cast<int>(i);
    return -1;
}

// Looks through the whole list for the largest start below the caret, for the same reason as
// LastWord.
int PriorWord(const TIndxArray& nav, int32_t caret) {
    int best = -1;
    for (size_t i = 0; i < nav.size(); ++i)
        if (nav[i].SelStart < caret &&
            (best < 0 || nav[i].SelStart > nav[static_cast<size_t>(best)].SelStart))
            best = static_cast<int>(i);
    return best;
}
