/*
 * Builds the text formats once, in the constructor, from the kColours table that Colour() also
 * reads, so a style and its colour stay in step. Lookups outside the table fall back to entry 0.
 */
#include "widgets/HighlightStyles.h"

#include <QStringList>

namespace {

constexpr QRgb kColours[THighlightStyles::kCount] = {
    qRgb(0, 0, 0),     qRgb(0, 128, 0), qRgb(0, 0, 255),   qRgb(128, 0, 128), qRgb(255, 0, 0),
    qRgb(0, 128, 128), qRgb(0, 0, 128), qRgb(38, 86, 174), qRgb(255, 0, 255),
};

}  // namespace

THighlightStyles::THighlightStyles() {
    for (int i = 0; i < kCount; ++i) {
        QTextCharFormat& f = styles_[i];
        f.setFontFamilies(QStringList{QStringLiteral("Arial")});
        f.setFontPointSize(10);
        f.setForeground(QColor(kColours[i]));
        const bool emphasis = i > 0;
        f.setFontWeight(emphasis ? QFont::Bold : QFont::Normal);
        f.setFontUnderline(emphasis);
    }
}

const QTextCharFormat& THighlightStyles::Style(int index) const {
    if (index < 0 || index >= kCount) index = 0;
    return styles_[static_cast<size_t>(index)];
}

// The added 8 and second % keep negative numbers in range: -1 gives -1, then 7, then style 8.
// Items 0 and 8 both give style 1; plain style 0 is never returned.
int THighlightStyles::StyleOfItem(int itemNo) { return ((itemNo % 8) + 8) % 8 + 1; }

QColor THighlightStyles::Colour(int index) {
    if (index < 0 || index >= kCount) index = 0;
    return QColor(kColours[index]);
}
