#pragma once
// A read-only, multi-selection tree whose rows are texts: a text holding "|" is a
// row of columns (each field closed by "|") drawn aligned to the header sections;
// a text without "|" (a folder row) is drawn in one piece across the width.
// Icons are indexes into a TSysImageList. User-interface thread only.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVector>

class TSysImageList;
class Tmyheader;

struct TTreeSection {
    QString Caption;
    int Width = 100;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

class TTreeList : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kRowTextRole = Qt::UserRole + 1;     // the row's whole text
    static constexpr int kImageIndexRole = Qt::UserRole + 2;  // index into the image list
    static constexpr int kRowDataRole = Qt::UserRole + 3;     // what the row refers to
    static constexpr QChar kSeparator = QLatin1Char('|');
    // Where a later column's text starts right of its section's left edge.
    static constexpr int kColumnIndent = 9;

    explicit TTreeList(QWidget* parent = nullptr);

    Tmyheader* Header() const { return header_; }
    // Replaces the header sections (and so the columns).
    void SetSections(const QVector<TTreeSection>& sections);

    TSysImageList* ImageList() const { return imageList_; }
    void SetImageList(TSysImageList* imageList);  // not owned

    // Adds a row under parent (nullptr: top level) and returns it. imageIndex -1: no icon.
    // Between BeginRows and EndRows, folder rows are drawn across the width only from
    // EndRows on: spanning a row lays the whole tree out at once, so spanning each row
    // as it comes makes adding n rows cost n layouts.
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QString& text, int imageIndex = -1,
                            const QVariant& data = QVariant());
    void BeginRows();
    void EndRows();
    // The same row, not yet in the tree: a row that is put in later (addChildren,
    // addTopLevelItems) costs no notice to the view per text. Between BeginRows and
    // EndRows only, and put in before EndRows.
    QTreeWidgetItem* NewRow(const QString& text, int imageIndex = -1,
                            const QVariant& data = QVariant());
    static QString RowText(const QTreeWidgetItem* item);
    static QVariant RowData(const QTreeWidgetItem* item);
    // The fields of a row text: "a|b|" gives {"a", "b"}; a text without "|" gives itself.
    static QStringList SplitRow(const QString& text);

    // Collapses every top-level row.
    void CollapseTopLevel();
    // Lays the rows out again and redraws them (after the section widths changed).
    void Relayout();

    // Geometry of one cell as the delegate draws it.
    struct TCellLayout {
        QRect IconRect;  // null when the cell has no icon
        QRect TextRect;
        QString Text;  // the text as drawn: cut with an ellipsis when it does not fit
    };
    TCellLayout CellLayout(const QModelIndex& index, const QRect& cellRect,
                           const QFont& font) const;
    // The text a cell shows now (empty for a hidden or collapsed row).
    QString ShownText(const QTreeWidgetItem* item, int column) const;

protected:
    void updateGeometries() override;

private:
    void FillRow(QTreeWidgetItem* item, const QString& text, int imageIndex, const QVariant& data);

private:
    Tmyheader* header_ = nullptr;
    TSysImageList* imageList_ = nullptr;
    bool addingRows_ = false;                // between BeginRows and EndRows
    QList<QTreeWidgetItem*> toSpan_;         // folder rows added since BeginRows
};
