// The collapsible panel, the multi-column tree list and the icon list, built for
// real offscreen: feed them data and read back what they show.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ProcessMemory.h"
#include "widgets/CollapsePanel.h"
#include "widgets/CutOffTips.h"
#include "widgets/MemoryRelease.h"
#include "widgets/MyHeader.h"
#include "widgets/PTree.h"
#include "widgets/SysImageList.h"
#include "widgets/TreeList.h"

namespace {

// Builds the panel, tree, table and icon list widgets and checks what they report: heights, shown
// texts, tool tips, selection, header widths, cached icons and resident memory. A row goes into
// the tree as one text with fields parted by bars, the tree cuts it into the columns laid out
// here, and the tests compare the cells with what went in. Tests that measure or click first show
// the widget and wait until it is exposed, because positions come from the laid-out window. The
// five sections are 690 pixels wide in total.
const QVector<TTreeSection> kResultSections = {
    {QStringLiteral("File"), 200, Qt::AlignLeft},
    {QStringLiteral("Matches"), 80, Qt::AlignHCenter},
    {QStringLiteral("Size"), 80, Qt::AlignRight},
    {QStringLiteral("Modify Date"), 150, Qt::AlignHCenter},
    {QStringLiteral("File Type"), 180, Qt::AlignLeft},
};

}  // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, and Qt Test runs
// that slot once for each row of the table.
class TstWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collapsePanelHeights();
    void collapsePanelContentReplaced();
    void splitRow_data();
    void splitRow();
    void treeShowsColumnsAndFolderRows();
    void rowsMadeApartAnswerAsAddedRows_data();
    void rowsMadeApartAnswerAsAddedRows();
    void treeElidesNarrowSections();
    void cutOffCellsShowTheirTextAsTip();
    void treeHeaderCaptionsAndDrag();
    void treeMultipleSelectionAndCollapse();
    void treeScrollsSidewaysWithHeader();
    void imageListCachesPerExtension();
    void freedMemoryGoesBackWhenAsked();
};

// The height set with SetExpandedHeight includes the header: 20 * 3 + 40 makes 100, and the whole
// panel must be exactly that high.
void TstWidgets::collapsePanelHeights() {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new TCollapsePanel;
    layout->addWidget(panel);
    // The stretch takes up the rest of the 400 pixel host, so the layout has no spare height to
    // hand to the panel.
    layout->addStretch(1);
    panel->SetCaption(QStringLiteral("/data/a.txt"));
    panel->SetContent(new QLabel(QStringLiteral("line")));
    panel->SetExpandedHeight(20 * 3 + 40);
    host.resize(400, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QCOMPARE(panel->Header()->text(), QStringLiteral("/data/a.txt"));
    QVERIFY(panel->IsExpanded());
    QCOMPARE(panel->height(), 100);
    QVERIFY(panel->Content()->isVisible());

    // The spy is attached after the panel is shown, so it counts just the two clicks that follow.
    QSignalSpy spy(panel, &TCollapsePanel::ExpandedChanged);
    QTest::mouseClick(panel->Header(), Qt::LeftButton);
    QVERIFY(!panel->IsExpanded());
    QVERIFY(!panel->Content()->isVisible());
    // The state and the visibility must change at once, but the layout gives out the new height
    // through the event loop, so the height is waited for.
    QTRY_COMPARE(panel->height(), panel->HeaderHeight());
    // Without these bounds the comparison above would also hold for a panel that had not shrunk at
    // all, or for a header of no height.
    QVERIFY(panel->HeaderHeight() > 0 && panel->HeaderHeight() < 100);

    QTest::mouseClick(panel->Header(), Qt::LeftButton);
    QVERIFY(panel->IsExpanded());
    QTRY_COMPARE(panel->height(), 100);
    QVERIFY(panel->Content()->isVisible());
    // Each click sends one signal that carries the new state, first collapsed and then expanded.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TstWidgets::collapsePanelContentReplaced() {
    TCollapsePanel panel;
    // A QPointer turns null when its object is deleted, so it can show that the old label is gone
    // where a plain pointer would dangle.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    panel.SetContent(first);
    panel.Collapse();
    auto* second = new QLabel(QStringLiteral("second"));
    panel.SetContent(second);
    // No event loop runs between the replacement and this check, so the old content has to be
    // deleted directly and not by a deferred delete.
    QVERIFY(first.isNull());
    QCOMPARE(panel.Content(), second);
    // The panel is the parent of its content and thereby owns it; the label needs no delete in the
    // test.
    QCOMPARE(second->parent(), &panel);
    // New content of a collapsed panel stays hidden until the panel is expanded.
    QVERIFY(second->isHidden());
    panel.Expand();
    // The panel is never shown here, so isVisible would be false either way; isHidden reads the
    // label's own flag.
    QVERIFY(!second->isHidden());
}

// A bar ends a field and does not start a new one, so "a|||" with its three bars gives three
// fields, "a" and two empty ones, not four.
void TstWidgets::splitRow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addRow("file row") << "a.txt|3|1 Kb|01.02.2024|Text|"
                              << QStringList{"a.txt", "3", "1 Kb", "01.02.2024", "Text"};
    QTest::addRow("empty fields") << "a|||" << QStringList{"a", "", ""};
    // The last field counts even when no bar closes it.
    QTest::addRow("not closed") << "a|b" << QStringList{"a", "b"};
    QTest::addRow("folder row") << "/home/user/" << QStringList{"/home/user/"};
    // Empty text gives one empty field rather than an empty list.
    QTest::addRow("empty") << "" << QStringList{""};
}

void TstWidgets::splitRow() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(TTreeList::SplitRow(text), fields);
}

void TstWidgets::rowsMadeApartAnswerAsAddedRows_data() {
    QTest::addColumn<QString>("text");
    QTest::addRow("file row") << "a.txt|3|1 Kb|01.02.2024|Text|";
    QTest::addRow("empty fields") << "a|||";
    QTest::addRow("not closed") << "a|b";
    // Seven fields meet five sections here; both ways of making a row have to treat the two
    // surplus fields alike.
    QTest::addRow("more fields than columns") << "a|b|c|d|e|f|g|";
    QTest::addRow("folder row") << "/home/user/";
}

// A row made by NewRow and put in later tells the view what AddRow's row tells it, also
// after one of its texts is changed.
void TstWidgets::rowsMadeApartAnswerAsAddedRows() {
    QFETCH(QString, text);
    TTreeList tree;
    tree.SetSections(kResultSections);
    // This row gets index 0 and the one made apart gets index 1, which the span check below relies
    // on. Both have the same text, image index 4 and row data 11.
    QTreeWidgetItem* added = tree.AddRow(nullptr, text, 4, 11);
    // The row from NewRow belongs to no tree until addTopLevelItem, and the insertion is enclosed
    // by BeginRows and EndRows. The comparison waits until EndRows has run.
    tree.BeginRows();
    QTreeWidgetItem* made = tree.NewRow(text, 4, 11);
    tree.addTopLevelItem(made);
    tree.EndRows();
    const int roles[] = {Qt::DisplayRole,
                         Qt::EditRole,
                         Qt::ToolTipRole,
                         TTreeList::kRowTextRole,
                         TTreeList::kImageIndexRole,
                         TTreeList::kRowDataRole};
    // Gives the first difference as text, so that a failed comparison names the column, the role
    // and both values. An empty string means that the rows agree.
    auto same = [&] {
        // The loop includes columnCount itself, so with five sections it also asks for column 5,
        // one past the last, where both rows must give the same answer.
        for (int c = 0; c <= tree.columnCount(); ++c)
            for (int role : roles)
                if (made->data(c, role) != added->data(c, role))
                    return QString("column %1 role %2: %3 / %4")
                        .arg(c)
                        .arg(role)
                        .arg(made->data(c, role).toString(), added->data(c, role).toString());
        return QString();
    };
    QCOMPARE(same(), QString());
    QCOMPARE(made->text(0), added->text(0));
    // Spanning is kept by the view for a row, not by the item's data, so the roles compared above
    // would not reveal a difference in it.
    QCOMPARE(tree.isFirstColumnSpanned(1, QModelIndex()),
             tree.isFirstColumnSpanned(0, QModelIndex()));
    made->setText(1, QStringLiteral("changed"));
    added->setText(1, QStringLiteral("changed"));
    QCOMPARE(same(), QString());
    // The row text is still the one the row was made from, although column 1 now shows "changed".
    QCOMPARE(TTreeList::RowText(made), text);
}

void TstWidgets::treeShowsColumnsAndFolderRows() {
    TSysImageList images;
    TpTree panel;
    TTreeList* tree = panel.Tree();
    tree->SetSections(kResultSections);
    tree->SetImageList(&images);
    panel.resize(800, 300);
    // A text without bars makes a folder row, and it gets no row data here, so RowData must give
    // an invalid value for it further down.
    QTreeWidgetItem* dir =
        tree->AddRow(nullptr, QStringLiteral("/home/user/docs/"), images.IndexOfFolder());
    QTreeWidgetItem* file =
        tree->AddRow(dir, QStringLiteral("a.txt|12|1,5 Kb|01.02.2024|Plain text document|"),
                     images.IndexOfPattern(QStringLiteral("*.txt")), 7);
    // Files below a collapsed folder are not on screen and would have no shown text or rectangle
    // to check.
    tree->expandAll();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const QStringList shown = {"a.txt", "12", "1,5 Kb", "01.02.2024", "Plain text document"};
    for (int c = 0; c < shown.size(); ++c) QCOMPARE(tree->ShownText(file, c), shown[c]);
    QCOMPARE(TTreeList::RowText(file), "a.txt|12|1,5 Kb|01.02.2024|Plain text document|");
    QCOMPARE(TTreeList::RowData(file).toInt(), 7);
    QVERIFY(!TTreeList::RowData(dir).isValid());

    // The folder row is one piece across the width, not cut at the first section.
    QVERIFY(tree->isFirstColumnSpanned(0, QModelIndex()));
    // The row number counts within its parent: the file is row 0 below the folder, as the folder
    // is row 0 at the top level.
    QVERIFY(!tree->isFirstColumnSpanned(0, tree->indexFromItem(dir)));
    QCOMPARE(tree->ShownText(dir, 0), QStringLiteral("/home/user/docs/"));
    const QRect dirRect = tree->visualRect(tree->indexFromItem(dir, 0));
    // The rectangle of a spanned row has to reach past the first section, which is 200 pixels
    // wide.
    QVERIFY(dirRect.width() > tree->header()->sectionSize(0));

    // Later columns start 9 pixels into their section; text is left-aligned there.
    const QModelIndex sizeIndex = tree->indexFromItem(file, 2);
    const TTreeList::TCellLayout cell =
        tree->CellLayout(sizeIndex, tree->visualRect(sizeIndex), tree->font());
    // The expected position is the left edge of the section in the viewport plus the indent, so it
    // holds wherever the sections before it end.
    QCOMPARE(cell.TextRect.left(),
             tree->header()->sectionViewportPosition(2) + TTreeList::kColumnIndent);
    QVERIFY(cell.IconRect.isNull());
    // The first column has its icon before the text.
    const QModelIndex nameIndex = tree->indexFromItem(file, 0);
    const TTreeList::TCellLayout first =
        tree->CellLayout(nameIndex, tree->visualRect(nameIndex), tree->font());
    QVERIFY(!first.IconRect.isNull());
    QVERIFY(first.TextRect.left() > first.IconRect.right());
}

void TstWidgets::treeElidesNarrowSections() {
    TpTree panel;
    TTreeList* tree = panel.Tree();
    tree->SetSections(kResultSections);
    QTreeWidgetItem* dir = tree->AddRow(nullptr, QStringLiteral("/d/"));
    const QString name = QStringLiteral("a-rather-long-file-name-that-will-not-fit.txt");
    QTreeWidgetItem* file =
        tree->AddRow(dir, name + QStringLiteral("|3|120 bytes||A very long type name here|"));
    tree->expandAll();
    panel.resize(900, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // At 500 pixels the name fits whole, which proves that the cut seen below comes from the
    // narrower width alone.
    tree->header()->resizeSection(0, 500);
    QCOMPARE(tree->ShownText(file, 0), name);

    tree->header()->resizeSection(0, 120);
    tree->header()->resizeSection(4, 60);
    const QString cut = tree->ShownText(file, 0);
    // 0x2026 is the ellipsis character that Qt puts where it cuts a text.
    QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(cut));
    // With the ellipsis taken off, the rest must be the beginning of the name, so the cut is at
    // the end and not in the middle.
    QVERIFY(name.startsWith(cut.chopped(1)));
    QVERIFY(tree->ShownText(file, 4).endsWith(QChar(0x2026)));
    // Narrowing sections 0 and 4 must leave the short text in section 1 untouched.
    QCOMPARE(tree->ShownText(file, 1), QStringLiteral("3"));
    QCOMPARE(tree->ShownText(file, 3), QString());  // an empty date stays empty
    // A section too narrow for any text shows nothing rather than spilling over.
    tree->header()->resizeSection(1, 8);
    QCOMPARE(tree->ShownText(file, 1), QString());
}

namespace {

// The tool tip the view shows with the mouse resting on the middle of cell.
QString TipAt(QAbstractItemView* view, const QModelIndex& cell) {
    // The application has one tool tip at a time, so the tip of an earlier cell has to go first or
    // it would be read as the answer for this one.
    QToolTip::hideText();
    // Hiding can take a moment. If the old tip is still there after five seconds, the result is
    // "?", which no caller expects, so the comparison fails instead of passing on the old text.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) return QStringLiteral("?");
    const QPoint at = view->visualRect(cell).center();
    // The event is sent straight to the viewport, so there is no waiting for the hover delay. It
    // needs the position in the viewport to find the cell and the global one to place the tip.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

// A cut-off file name, source or pattern could not be read anywhere in full.
void TstWidgets::cutOffCellsShowTheirTextAsTip() {
    TpTree panel;
    TTreeList* tree = panel.Tree();
    tree->SetSections(kResultSections);
    QTreeWidgetItem* dir = tree->AddRow(nullptr, QStringLiteral("/d/"));
    const QString name = QStringLiteral("a-rather-long-file-name-that-will-not-fit.txt");
    QTreeWidgetItem* file = tree->AddRow(dir, name + QStringLiteral("|3|120 bytes||Text|"));
    tree->expandAll();
    panel.resize(900, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    tree->header()->resizeSection(0, 500);
    QCOMPARE(TipAt(tree, tree->indexFromItem(file, 0)), QString());  // it fits
    tree->header()->resizeSection(0, 120);
    QCOMPARE(TipAt(tree, tree->indexFromItem(file, 0)), name);
    // The "3" fits its section, so there is no tip even though another cell of the same row is cut
    // off.
    QCOMPARE(TipAt(tree, tree->indexFromItem(file, 1)), QString());

    QTableWidget grid(2, 2);
    // The table gets its tips through this call, while the tree above gave them without a call in
    // this test.
    ShowCutOffCellTips(&grid);
    const QString pattern = QStringLiteral("*.txt;*.htm;*.html;*.cpp;*.h;*.hpp;*.md;*.rst");
    grid.setItem(0, 0, new QTableWidgetItem(pattern));
    grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("ok")));
    auto* own = new QTableWidgetItem(pattern);
    own->setToolTip(QStringLiteral("its own tip"));
    grid.setItem(1, 0, own);
    // At 60 pixels the pattern is cut off in both rows, while "ok" in the next column fits.
    grid.setColumnWidth(0, 60);
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(TipAt(&grid, grid.model()->index(0, 0)), pattern);
    QCOMPARE(TipAt(&grid, grid.model()->index(0, 1)), QString());
    // This cell holds the same cut-off pattern as the one above it, but a tool tip set on the item
    // goes before the cell text.
    QCOMPARE(TipAt(&grid, grid.model()->index(1, 0)), QStringLiteral("its own tip"));
    // The tip is a window of its own and should not stay open into the next test.
    QToolTip::hideText();
}

void TstWidgets::treeHeaderCaptionsAndDrag() {
    TpTree panel;
    TTreeList* tree = panel.Tree();
    tree->SetSections(kResultSections);
    panel.resize(800, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    Tmyheader* header = panel.Header();
    QCOMPARE(header->count(), 5);
    for (int c = 0; c < kResultSections.size(); ++c) {
        QCOMPARE(tree->headerItem()->text(c), kResultSections[c].Caption);
        QCOMPARE(header->sectionSize(c), kResultSections[c].Width);
        const auto align = Qt::Alignment(
            tree->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        // The alignment may also hold vertical flags, so only the horizontal part is compared with
        // the section's setting.
        QCOMPARE(align & Qt::AlignHorizontal_Mask, kResultSections[c].Alignment);
    }

    // Dragging the divider after "File" widens the section and ends with one signal.
    QSignalSpy finished(header, &Tmyheader::SectionDragFinished);
    // This is the last pixel of the first section, 0 + 200 - 1 = 199, close enough to the edge for
    // the header to take the press as a grip on the divider.
    const int divider = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider, y));
    // The event is built by hand so that it carries the left button as held; a header view does
    // not take a move without a pressed button as dragging.
    QMouseEvent move(QEvent::MouseMove, QPointF(divider + 60, y),
                     header->viewport()->mapToGlobal(QPointF(divider + 60, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider + 60, y));
    // The section grows by the distance dragged, 200 + 60 = 260.
    QCOMPARE(header->sectionSize(0), 260);
    QCOMPARE(finished.count(), 1);
    // A click that resizes nothing is not a finished drag.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(100, y));
    QCOMPARE(finished.count(), 1);
}

void TstWidgets::treeMultipleSelectionAndCollapse() {
    TTreeList tree;
    tree.SetSections(kResultSections);
    QTreeWidgetItem* d1 = tree.AddRow(nullptr, QStringLiteral("/a/"));
    QTreeWidgetItem* f1 = tree.AddRow(d1, QStringLiteral("1.txt|1|||x|"));
    QTreeWidgetItem* d2 = tree.AddRow(nullptr, QStringLiteral("/b/"));
    QTreeWidgetItem* f2 = tree.AddRow(d2, QStringLiteral("2.txt|2|||x|"));
    // Two folder rows with the same text stay two rows.
    QTreeWidgetItem* d3 = tree.AddRow(nullptr, QStringLiteral("/a/"));
    tree.AddRow(d3, QStringLiteral("3.txt|3|||x|"));
    QCOMPARE(tree.topLevelItemCount(), 3);
    tree.expandAll();
    tree.resize(600, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    // A click has to select a row and must not open an editor in its cell.
    QCOMPARE(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(f1).center());
    // A plain click would drop the first selection; with Control held the second file joins it,
    // even though it lies under another folder.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      tree.visualItemRect(f2).center());
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    QCOMPARE(selected.size(), 2);
    QVERIFY(selected.contains(f1) && selected.contains(f2));

    tree.CollapseTopLevel();
    for (QTreeWidgetItem* d : {d1, d2, d3}) QVERIFY(!d->isExpanded());
    // A file under a collapsed folder has no place on screen, and ShownText gives an empty string
    // for it.
    QCOMPARE(tree.ShownText(f1, 0), QString());
}

void TstWidgets::treeScrollsSidewaysWithHeader() {
    TpTree panel;
    TTreeList* tree = panel.Tree();
    tree->SetSections(kResultSections);  // 690 pixels of sections
    tree->AddRow(nullptr, QStringLiteral("/a/"));
    panel.resize(300, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QScrollBar* bar = tree->horizontalScrollBar();
    // The viewport is at most 300 pixels wide against 690 of sections, so the bar must have a
    // range to scroll.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->singleStep(), 15);
    QCOMPARE(bar->pageStep(), tree->viewport()->width());
    bar->setValue(bar->singleStep());
    // One step of the bar must move the header by the same 15 pixels, or the captions would no
    // longer stand above their columns.
    QCOMPARE(tree->header()->offset(), 15);
}

void TstWidgets::imageListCachesPerExtension() {
    TSysImageList images;
    QVERIFY(images.IconSize().width() > 0);
    const int txt = images.IndexOfPattern(QStringLiteral("*.txt"));
    QVERIFY(txt >= 0);
    QVERIFY(!images.Icon(txt).isNull());
    // The count is taken once the text icon is in the list, so the lookups that follow must not
    // add to it.
    const int count = images.Count();
    // Same extension, any case, any way of naming it: the cached icon.
    QCOMPARE(images.IndexOfPattern(QStringLiteral("*.TXT")), txt);
    // The file need not exist, since the extension decides which icon is used.
    QCOMPARE(images.IndexOfPattern(QStringLiteral("/no/such/notes.txt")), txt);
    QCOMPARE(images.IndexOfFile(QStringLiteral("/no/such/other.txt")), txt);
    QCOMPARE(images.Count(), count);

    const int folder = images.IndexOfFolder();
    QVERIFY(folder >= 0);
    QCOMPARE(images.IndexOfFolder(), folder);
    QTemporaryDir dir;
    // An existing directory gets the folder icon by its path alone.
    QCOMPARE(images.IndexOfFile(dir.path()), folder);

    const int pdf = images.IndexOfPattern(QStringLiteral("*.pdf"));
    QVERIFY(pdf >= 0 && pdf != txt);
    // The folder and the pdf pattern have added one icon each since the count was taken, and the
    // repeated lookups none.
    QCOMPARE(images.Count(), count + 2);
    // Valid indexes run from 0 to Count() - 1; the values just outside on both sides give a null
    // icon and no failure.
    QVERIFY(images.Icon(-1).isNull());
    QVERIFY(images.Icon(images.Count()).isNull());
}

void TstWidgets::freedMemoryGoesBackWhenAsked() {
    // 96 MB of small blocks, as a long result list leaves them, freed in front of one
    // that stays, so that nothing gives them back on its own.
    constexpr int kBlocks = 96 * 1024;
    std::vector<char*> blocks;
    // The vector takes its whole memory before the first block, so it does not grow and move while
    // the blocks are laid down.
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(1000)));
        QVERIFY(blocks.back() != nullptr);
        // Memory counts as resident once it has been written to, so every block is filled;
        // untouched pages would not show in the measurement.
        std::memset(blocks.back(), 1, 1000);
    }
    char* const stays = static_cast<char*>(std::malloc(1000));
    std::memset(stays, 1, 1000);
    for (char* block : blocks) std::free(block);
    // Measured after the blocks are freed, so a drop from here on is due to the release and not to
    // free. The value must be above zero or the comparison would mean nothing.
    const double freed = StatusMegabytes("VmRSS");
    QVERIFY(freed > 0);

    ReleaseFreedMemory();
    ReleaseFreedMemory();  // one trim for both
    // Both requests are made before the event loop runs, so one turn of the loop has to be enough
    // to serve them.
    QCoreApplication::processEvents();
    const double released = StatusMegabytes("VmRSS");
    std::free(stays);
    // 48 MB is about half of what was freed, which leaves room for memory that stays resident for
    // other reasons.
    QVERIFY2(released < freed - 48, qPrintable(QStringLiteral("%1 MB resident after the release, "
                                                              "%2 MB before")
                                                   .arg(released)
                                                   .arg(freed)));
}

// The macro supplies main with a QApplication, which must exist before a widget is built. The moc
// file is included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstWidgets)
#include "tst_Widgets.moc"
