#pragma once
// The header of the multi-column tree list: fixed, non-movable sections whose
// captions keep their own alignment. It tells when the user has finished dragging
// a divider, so the tree lays its rows out once more with the new widths.

#include <QHeaderView>

class Tmyheader : public QHeaderView {
    Q_OBJECT
public:
    explicit Tmyheader(QWidget* parent = nullptr);

Q_SIGNALS:
    // Emitted when the mouse button is released after resizing a section.
    void SectionDragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool resizing_ = false;
};
