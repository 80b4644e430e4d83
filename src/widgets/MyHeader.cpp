/*
 * Turns the resize signals of a divider drag into one signal at its end: a press clears resizing_,
 * sectionResized sets it, and the release reports it.
 */
#include "widgets/MyHeader.h"

#include <QMouseEvent>

Tmyheader::Tmyheader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(false);
    setStretchLastSection(false);
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(4);
    connect(this, &QHeaderView::sectionResized, this, [this] { resizing_ = true; });
}

void Tmyheader::mousePressEvent(QMouseEvent* event) {
    // Widths set from code raise sectionResized too; clearing the flag here keeps them from
    // passing for a drag.
    resizing_ = false;
    QHeaderView::mousePressEvent(event);
}

void Tmyheader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    if (resizing_) {
        resizing_ = false;
        Q_EMIT SectionDragFinished();
    }
}
