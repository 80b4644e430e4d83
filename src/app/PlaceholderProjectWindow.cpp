/*
 * Shows a project as plain text lines in one label and provides the factory that makes such
 * windows. The constructor and AddSourceEntries first store their data and then call UpdateText,
 * which rebuilds the whole text from the stored fields.
 */
#include "app/PlaceholderProjectWindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/ModeNames.h"

// There is no parent to delete the window, so whoever gets it from the factory is responsible for
// it.
TPlaceholderProjectWindow::TPlaceholderProjectWindow(int mode, const QString& projectFile)
    : QWidget(nullptr, Qt::Window), mode_(mode), projectFile_(projectFile) {
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_);
    resize(640, 480);
    // Has to follow the creation of text_, which it writes to.
    UpdateText();
}

void TPlaceholderProjectWindow::AddSourceEntries(const QStringList& entries) {
    entries_ += entries;
    UpdateText();
}

void TPlaceholderProjectWindow::UpdateText() {
    QStringList lines;
    if (!projectFile_.isEmpty()) lines << QStringLiteral("Project file: ") + projectFile_;
    if (IsValidProjectMode(mode_)) lines << OperationTypeName(mode_);
    for (const QString& e : entries_) lines << e;
    text_->setText(lines.join(QLatin1Char('\n')));
}

QWidget* TPlaceholderProjectWindowFactory::Create(int mode, const QString& projectFile) {
    return new TPlaceholderProjectWindow(mode, projectFile);
}

void TPlaceholderProjectWindowFactory::TakeSourceEntries(QWidget* window,
                                                         const QStringList& entries) {
    // The cast gives null for a null window or one of another class, and the entries are then
    // dropped.
    if (auto* w = qobject_cast<TPlaceholderProjectWindow*>(window)) w->AddSourceEntries(entries);
}
