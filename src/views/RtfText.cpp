/*
 * Builds an RTF document in one pass: a header with the font and the colour table, then the text,
 * escaped character by character. A group is opened where a style begins and closed where it ends,
 * so one style group at most is open.
 */
#include "views/RtfText.h"

#include "widgets/HighlightStyles.h"

std::string StyledTextRtf(const QString& text, const std::vector<uint8_t>& styles) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}";
    rtf += "{\\colortbl;";
    for (int s = 0; s < THighlightStyles::kCount; ++s) {
        const QColor c = THighlightStyles::Colour(s);
        rtf += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) +
               "\\blue" + std::to_string(c.blue()) + ";";
    }
    rtf += "}\\f0\\fs20\\uc1 ";
    int current = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int style =
            static_cast<size_t>(i) < styles.size() ? styles[static_cast<size_t>(i)] : 0;
        if (style != current) {
            if (current != 0) rtf += "}";
            // The colour table starts with an empty entry 0, the default colour, so style 3 uses
            // entry 4.
            if (style != 0) rtf += "{\\cf" + std::to_string(style + 1) + "\\b\\ul ";
            current = style;
        }
        const char16_t ch = text[i].unicode();
        if (ch == u'\n') {
            rtf += "\\par\n";
        } else if (ch == u'\\' || ch == u'{' || ch == u'}') {
            rtf += '\\';
            rtf += static_cast<char>(ch);
        } else if (ch == u'\t') {
            rtf += "\\tab ";
        } else if (ch >= 32 && ch < 128) {
            rtf += static_cast<char>(ch);
        } else {
            // RTF takes a signed 16-bit number here: U+FFFD becomes -3. The question mark is the
            // one fallback character announced by uc1.
            rtf += "\\u" + std::to_string(static_cast<int16_t>(ch)) + "?";
        }
    }
    if (current != 0) rtf += "}";
    rtf += "}\n";
    return rtf;
}
