#pragma once
// A panel with a header caption above its content that the user collapses to the
// header or expands again by clicking the header. The expanded height is set by
// the owner (for example rows x row height + 40 for a grid of matched lines);
// collapsed, only the header row is left. User-interface thread only.

#include <QWidget>

class QToolButton;
class QVBoxLayout;

class TCollapsePanel : public QWidget {
    Q_OBJECT
public:
    explicit TCollapsePanel(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);

    // The content below the header; the panel takes ownership and replaces any
    // earlier content (which is deleted).
    void SetContent(QWidget* content);
    QWidget* Content() const { return content_; }

    // Height of the whole panel, header included, while it is expanded.
    int ExpandedHeight() const { return expandedHeight_; }
    void SetExpandedHeight(int height);
    int HeaderHeight() const;

    bool IsExpanded() const { return expanded_; }
    void SetExpanded(bool expanded);
    void Expand() { SetExpanded(true); }
    void Collapse() { SetExpanded(false); }

    // The clickable header (its text is the caption).
    QToolButton* Header() const { return header_; }

Q_SIGNALS:
    void ExpandedChanged(bool expanded);

private:
    void ApplyHeight();

    QToolButton* header_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    int expandedHeight_ = 0;
    bool expanded_ = true;
};
