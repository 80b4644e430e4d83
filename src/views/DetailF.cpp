#include "views/DetailF.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cstring>

#include "text/QtText.h"
#include "widgets/HighlightStyles.h"
#include "widgets/MemoryRelease.h"
#include "widgets/ShellOpen.h"
#include "model/UserMessages.h"
#include "model/WordObj.h"
#include "search/ResultList.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/TextFileCodec.h"
#include "views/RtfText.h"
#include "views/TextSaveName.h"

namespace {

// The editor, telling its first visible block without laying anything out.
class TDetailEditor : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QTextBlock FirstVisible() const { return firstVisibleBlock(); }
};

// The format of a highlighted stretch of style: its colour, bold and underlined, in the
// editor's own font.
QTextCharFormat MatchFormat(int style) {
    static const THighlightStyles styles;
    QTextCharFormat f = styles[style];
    f.clearProperty(QTextFormat::FontFamilies);
    f.clearProperty(QTextFormat::FontPointSize);
    return f;
}

constexpr int64_t kProgressFrom = 99000;

// The characters the 8-bit program shows for its byte values.
const char16_t* ByteChars() {
#if PLUREVO_UNICODE
    return nullptr;
#else
    static const std::u16string table = [] {
        std::string bytes(256, '\0');
        for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
        std::u16string t = DecodeCodePage(bytes);
        t.resize(256, u'?');
        return t;
    }();
    return table.data();
#endif
}

std::u16string ToUnits(PStringView text) {
#if PLUREVO_UNICODE
    return std::u16string(text);
#else
    std::u16string units(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
    return units;
#endif
}

}  // namespace

TDetailF::TDetailF(const TDetailInputs& inputs, QWidget* parent)
    : QMainWindow(parent, Qt::Window), in_(inputs) {
    fileName_ = in_.Record ? in_.Record->FileName : PString();
    setWindowTitle(QStringLiteral("Detail View - ") + ToQString(fileName_));
    setObjectName(QStringLiteral("DetailF"));
    editor_ = new TDetailEditor(this);
    editor_->setReadOnly(true);
    editor_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    editor_->setFont(font);
    setCentralWidget(editor_);
    highlightOnUpdate_ =
        connect(editor_, &QPlainTextEdit::updateRequest, this, [this] { HighlightVisible(); });

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Shell Open"), QKeySequence(QStringLiteral("Shift+Ctrl+Return")),
                    this, &TDetailF::ShellOpenClick);
    file->addAction(QStringLiteral("Save As"), QKeySequence(QStringLiteral("Shift+Ctrl+S")), this,
                    &TDetailF::SaveAsClick);
    file->addAction(QStringLiteral("Print"), QKeySequence(QStringLiteral("Ctrl+P")), this,
                    &TDetailF::PrintClick);
    file->addAction(QStringLiteral("Close"), this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Next Match"), QKeySequence(Qt::Key_F5), this,
                    &TDetailF::NextMatchClick);
    edit->addAction(QStringLiteral("Prior Word"), QKeySequence(Qt::Key_F6), this,
                    &TDetailF::PriorWordClick);
    edit->addAction(QStringLiteral("First Word"), QKeySequence(Qt::Key_F7), this,
                    &TDetailF::FirstWordClick);
    edit->addAction(QStringLiteral("Last Word"), QKeySequence(Qt::Key_F8), this,
                    &TDetailF::LastWordClick);
    OpenWithDesktop = [](const QString& path) { OpenWithShell(path); };
    resize(800, 600);
}

TDetailF::~TDetailF() {
    // The editor is freed with QWidget's children, after this class's members; closing
    // the window on the way still repaints it, which must not reach the highlighting.
    disconnect(highlightOnUpdate_);
    // The text, its document and the highlighting of a large file: gigabytes for the
    // C library to keep unless it is asked to give them back.
    ReleaseFreedMemory();
}

bool TDetailF::StepProgress(int value) {
    if (!progress_) return true;
    progress_->setValue(value);
    QApplication::processEvents();
    return !progress_->wasCanceled();
}

bool TDetailF::LoadContent() {
    const TFoundFileRec& rec = *in_.Record;
    std::u16string units;
    if (rec.MatchedByName) {
        units = ToUnits(SplitFileName(rec.FileName).Name);
    } else {
        const std::string path = NativePath(rec.TextPath);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        std::string bytes;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const int64_t size = st.st_size;
            std::unique_ptr<QProgressDialog> progress;
            if (size > kProgressFrom) {
                progress = std::make_unique<QProgressDialog>(
                    QStringLiteral("Loading ......."), QStringLiteral("Cancel"), 0, 100, this);
                progress->setWindowTitle(QStringLiteral("Loading ......."));
                progress->setMinimumDuration(0);
                progress->setValue(0);
                progress_ = progress.get();
            }
            const size_t block = in_.Mode == dmNormal ? 8192 : 16384;
            // Big reads between progress steps; the steps still come every third block.
            const size_t step = block * 3 * 64;
            bytes.resize(static_cast<size_t>(size));
            size_t got = 0;
            int blocks = 0;
            bool cancelled = false;
            for (;;) {
                if (got == bytes.size()) bytes.resize(bytes.size() + block);
                const ssize_t r =
                    ::read(fd, bytes.data() + got, std::min(step, bytes.size() - got));
                if (r < 0) {
                    if (errno == EINTR) continue;
                    if (in_.Messages) in_.Messages->ShowError(std::strerror(errno));
                    break;
                }
                if (r == 0) break;
                got += static_cast<size_t>(r);
                ++blocks;
                if (progress_ && blocks >= 1) {
                    progress_->setMaximum(100);
                    if (!StepProgress(static_cast<int>(got * 100 / std::max<size_t>(1, size)))) {
                        cancelled = true;
                        break;
                    }
                }
            }
            bytes.resize(got);
            progress_ = nullptr;
            if (cancelled) {
                ::close(fd);
                return false;
            }
        }
        if (fd >= 0) ::close(fd);
#if PLUREVO_UNICODE
        PString text;
        if (!bytes.empty()) DecodeFileText(bytes, text);
        units = std::move(text);
#else
        units = ToUnits(bytes);
#endif
    }
    if (in_.Mode == dmNormal)
        content_ = TDetailContent::Repaired(std::move(units));
    else
        content_.Chars = std::move(units);
    return true;
}

void TDetailF::LoadMatchLists() {
    items_.clear();
    const TFoundFileRec& rec = *in_.Record;
    auto load = [&](int itemNo) {
        return ReadMatchRecords(in_.TempDir, in_.RunNo, rec.FileNo, itemNo);
    };
    const int count = in_.Items ? in_.Items->Count() : 0;
    if (IsSingleMode(in_.ProjectMode)) {
        THVNFileCnt one;
        if (count > 0 && !(*in_.Items)[0].SearchText.empty()) one.Matches = load(1);
        items_.push_back(std::move(one));
        return;
    }
    for (int i = 0; i < count; ++i) {
        THVNFileCnt cnt;
        if (!(*in_.Items)[i].SearchText.empty()) cnt.Matches = load(i + 1);
        items_.push_back(std::move(cnt));
    }
}

bool TDetailF::Render() {
    editor_->hide();
    std::unique_ptr<QProgressDialog> progress;
    if (static_cast<int64_t>(content_.Chars.size()) > kProgressFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Processing...."),
                                                     QStringLiteral("Cancel"), 0, 100, this);
        progress->setWindowTitle(QStringLiteral("Processing...."));
        progress->setMinimumDuration(0);
        progress_ = progress.get();
        if (!StepProgress(1)) return false;
    }
    shown_ = std::make_unique<TShownText>(content_, in_.Mode, ByteChars());
    if (!StepProgress(30)) return false;
    // The editor's own document: attached to it from the start, it is not gone over a
    // second time when the editor takes it.
    QTextDocument* doc = editor_->document();
    doc->clear();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(editor_->font());
    // In pieces, so that a large text shows its progress and can be cancelled.
    {
        const QString& text = shown_->Display();
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        QTextCursor end(doc);
        // Each piece ends after a line break: a block is never added to, which would lay
        // it out again each time.
        for (qsizetype at = 0, next = 0; at < text.size(); at = next) {
            next = text.indexOf(QLatin1Char('\n'), std::min(at + kPiece, text.size() - 1));
            next = next < 0 ? text.size() : next + 1;
            end.insertText(text.mid(at, next - at));
            if (!StepProgress(30 + static_cast<int>(30 * next / text.size()))) {
                doc->clear();
                return false;
            }
        }
    }
    if (!StepProgress(60)) {
        doc->clear();
        return false;
    }
    nav_.clear();
    stretches_ = shown_->Highlight(content_, items_, nav_,
                                   [this](int percent) { return StepProgress(percent); });
    if (progress_ && progress_->wasCanceled()) {
        doc->clear();
        return false;
    }
    // The highlighting goes on the layouts of the blocks as they come into view, as a
    // syntax highlighter's does: the document's own fragments stay whole and a large file
    // opens as quickly with many matches as with few.
    docStarts_.clear();
    docEnds_.clear();
    docStarts_.reserve(stretches_.size());
    docEnds_.reserve(stretches_.size());
    for (const TStretch& s : stretches_) {
        docStarts_.push_back(shown_->ShownToDoc(s.Start));
        docEnds_.push_back(shown_->ShownToDoc(s.Start + s.Length));
    }
    highlighted_.assign(static_cast<size_t>(doc->blockCount()), false);
    progress_ = nullptr;
    // The text went in through the editor's document, which left its caret at the end:
    // "Next Match" starts from the beginning.
    editor_->moveCursor(QTextCursor::Start);
    editor_->show();
    HighlightVisible();
    return true;
}

void TDetailF::HighlightBlock(const QTextBlock& block) {
    const auto number = static_cast<size_t>(block.blockNumber());
    if (!block.isValid() || number >= highlighted_.size() || highlighted_[number]) return;
    highlighted_[number] = true;
    const int begin = block.position();
    const int end = begin + block.length() - 1;  // without the block's line break
    // The stretches do not overlap and are in order: their ends are sorted too.
    auto i = std::upper_bound(docEnds_.begin(), docEnds_.end(), begin) - docEnds_.begin();
    QList<QTextLayout::FormatRange> ranges;
    for (; static_cast<size_t>(i) < docStarts_.size() && docStarts_[i] < end; ++i) {
        const int from = std::max(docStarts_[i], begin);
        const int to = std::min(docEnds_[i], end);
        if (to > from) ranges.append({from - begin, to - from, MatchFormat(stretches_[i].Style)});
    }
    if (ranges.isEmpty()) return;
    QTextLayout* layout = block.layout();
    const bool laidOut = layout->lineCount() > 0;
    layout->setFormats(ranges);
    // A block laid out already is laid out again with them.
    if (laidOut) editor_->document()->markContentsDirty(begin, block.length());
}

void TDetailF::HighlightVisible() {
    if (highlighted_.empty() || !editor_->document()) return;
    // Lines do not wrap: one line a block. A few blocks past the bottom too, so that a
    // small scroll finds them ready.
    const int lineHeight = std::max(1, editor_->fontMetrics().lineSpacing());
    const int count = editor_->viewport()->height() / lineHeight + 64;
    QTextBlock block = static_cast<TDetailEditor*>(editor_)->FirstVisible();
    for (int n = 0; block.isValid() && n < count; block = block.next(), ++n) HighlightBlock(block);
}

bool TDetailF::Prepare() {
    if (!in_.Record) return false;
    if (!LoadContent()) return false;
    LoadMatchLists();
    return Render();
}

int32_t TDetailF::ShownSelStart() const {
    const int doc = editor_->textCursor().selectionStart();
    // The inverse of ShownToDoc: the smallest shown position that maps to doc.
    int32_t lo = 0, hi = static_cast<int32_t>(shown_->Display().size()) * 2 + 2;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (shown_->ShownToDoc(mid) < doc)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TDetailF::SelectNav(int index) {
    if (index < 0 || index >= static_cast<int>(nav_.size())) return;
    const TNavRec& rec = nav_[static_cast<size_t>(index)];
    QTextCursor cursor = editor_->textCursor();
    const int start = shown_->ShownToDoc(rec.SelStart);
    cursor.setPosition(shown_->ShownToDoc(rec.SelStart + rec.SelLength));
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
}

void TDetailF::NextMatchClick() { SelectNav(NextMatch(nav_, ShownSelStart())); }
void TDetailF::PriorWordClick() { SelectNav(PriorWord(nav_, ShownSelStart())); }
void TDetailF::FirstWordClick() { SelectNav(FirstWord(nav_)); }
void TDetailF::LastWordClick() { SelectNav(LastWord(nav_)); }

bool TDetailF::SaveTo(const QString& fileName) {
    QByteArray data;
    if (QFileInfo(fileName).suffix().toUpper().contains(QLatin1String("RTF"))) {
        const QString& text = shown_->Display();
        std::vector<uint8_t> styles(static_cast<size_t>(text.size()), 0);
        for (const TStretch& s : stretches_) {
            const int32_t from = shown_->ShownToDoc(s.Start);
            const int32_t to = shown_->ShownToDoc(s.Start + s.Length);
            for (int32_t i = from; i < to && i < static_cast<int32_t>(styles.size()); ++i)
                styles[static_cast<size_t>(i)] = static_cast<uint8_t>(s.Style);
        }
        data = QByteArray::fromStdString(StyledTextRtf(text, styles));
    } else {
#if PLUREVO_UNICODE
        data = shown_->WithCrLf().toUtf8();
#else
        const std::string bytes = EncodeCodePage(shown_->WithCrLf().toStdU16String());
        data = QByteArray::fromStdString(bytes);
#endif
    }
    return SaveTextFile(fileName, data, in_.Messages);
}

void TDetailF::SaveAsClick() {
    if (const QString name = AskTextSaveName(this); !name.isEmpty()) SaveTo(name);
}

void TDetailF::PrintClick() {
    QPrinter printer;
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Printing lays the document out anew: the highlighting goes in as character formats
    // of a copy.
    std::unique_ptr<QTextDocument> copy(editor_->document()->clone());
    QTextCursor cursor(copy.get());
    for (const TStretch& s : stretches_) {
        cursor.setPosition(shown_->ShownToDoc(s.Start));
        cursor.setPosition(shown_->ShownToDoc(s.Start + s.Length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(MatchFormat(s.Style));
    }
    copy->print(&printer);
}

void TDetailF::ShellOpenClick() {
    const QString path = ToQString(fileName_);
    const bool executable = QFileInfo(path).isFile() && QFileInfo(path).isExecutable();
    if (MatchesMaskList(fileName_, in_.WarnPatterns) || executable) {
        const QString question = QStringLiteral("Are you sure open the file \"%1\" ?").arg(path);
        if (!in_.Messages || in_.Messages->AskDefaultNo(question.toStdString()) != TUserMessages::Yes)
            return;
    }
    if (OpenWithDesktop) OpenWithDesktop(path);
}

TDetailF* OpenDetailView(const TDetailInputs& inputs) {
    auto* window = new TDetailF(inputs);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->Prepare()) {
        delete window;
        return nullptr;
    }
    window->show();
    return window;
}
