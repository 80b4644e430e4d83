/*
 * Draws a label as an underlined link and turns a mouse release into clicked().
 */
#include "project/ClickLabel.h"

#include <QMouseEvent>

TClickLabel::TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the label before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
