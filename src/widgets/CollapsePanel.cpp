/*
 * Keeps a clickable header above one content widget and sizes the panel to match its state. In the
 * layout the header is item 0, followed by either the content or, without content, a stretch.
 * Changes of content, height or state end in ApplyHeight, which turns them into the widget's
 * height limits.
 */
#include "widgets/CollapsePanel.h"

#include <QToolButton>
#include <QVBoxLayout>

TCollapsePanel::TCollapsePanel(QWidget* parent) : QWidget(parent) {
    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("CollapsePanelHeader"));
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::DownArrow);
    header_->setAutoRaise(true);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    // A long path must not widen the panel: it is cut on the right instead.
    header_->setMinimumWidth(0);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(header_);
    layout_->addStretch(1);

    connect(header_, &QToolButton::clicked, this, [this] { SetExpanded(!expanded_); });
    ApplyHeight();
}

QString TCollapsePanel::Caption() const { return header_->text(); }

void TCollapsePanel::SetCaption(const QString& caption) {
    header_->setText(caption);
    header_->setToolTip(caption);
}

void TCollapsePanel::SetContent(QWidget* content) {
    // Without this check, setting the same widget again would delete it and then use it.
    if (content_ == content) return;
    delete content_;
    content_ = content;
    // Drop the stretch that keeps an empty panel's header at the top.
    while (layout_->count() > 1) delete layout_->takeAt(1);
    if (content_) {
        content_->setParent(this);
        layout_->addWidget(content_, 1);
        // New content takes over the present state, so it stays hidden in a collapsed panel.
        content_->setVisible(expanded_);
    } else {
        layout_->addStretch(1);
    }
    ApplyHeight();
}

int TCollapsePanel::HeaderHeight() const { return header_->sizeHint().height(); }

void TCollapsePanel::SetExpandedHeight(int height) {
    expandedHeight_ = height;
    ApplyHeight();
}

void TCollapsePanel::SetExpanded(bool expanded) {
    // No signal is sent when the state stays the same. Otherwise it goes out last, when the new
    // height limits are already in place.
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    header_->setArrowType(expanded_ ? Qt::DownArrow : Qt::RightArrow);
    if (content_) content_->setVisible(expanded_);
    ApplyHeight();
    Q_EMIT ExpandedChanged(expanded_);
}

void TCollapsePanel::ApplyHeight() {
    const int header = HeaderHeight();
    if (!expanded_) {
        setFixedHeight(header);
    } else if (expandedHeight_ > 0) {
        // Not less than the header: 10 with a header of 24 gives 24.
        setFixedHeight(std::max(expandedHeight_, header));
    } else {
        // No height set: follow the content.
        setMinimumHeight(header);
        // Lifts the limit left by an earlier setFixedHeight, which would hold the panel at header
        // height after a collapse.
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}
