#pragma once
// The multi-column tree panel: a header (Tmyheader) above a tree list (TTreeList),
// scrolling sideways together when the sections are wider than the panel.

#include <QWidget>

class TTreeList;
class Tmyheader;

class TpTree : public QWidget {
    Q_OBJECT
public:
    explicit TpTree(QWidget* parent = nullptr);

    TTreeList* Tree() const { return tree_; }
    Tmyheader* Header() const;

    QSize sizeHint() const override { return QSize(630, 400); }

private:
    TTreeList* tree_ = nullptr;
};
