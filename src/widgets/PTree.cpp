#include "widgets/PTree.h"

#include <QVBoxLayout>

#include "widgets/TreeList.h"

TpTree::TpTree(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The header belongs to the tree view, so both scroll sideways as one.
    tree_ = new TTreeList(this);
    layout->addWidget(tree_);
}

Tmyheader* TpTree::Header() const { return tree_->Header(); }
