/*
 * Builds the report page and moves the session's report lines to the screen, a file or a printer.
 * ShowReport copies the lines into the text box, and PrintReport prints that copy, while
 * SaveReport reads the lines from the session again. A report that has grown since the last
 * ShowReport is therefore saved in full but printed as it was last shown.
 */
#include "project/ReportPage.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "project/DialogFilters.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "search/ReportFile.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"
#include "text/QtText.h"

TReportPage::TReportPage(TRepFrmF& window, TSearchSession& session,
                         TProjectWindowServices& services, QObject* parent)
    : QObject(parent), window_(window), session_(session), services_(services) {
    setObjectName(QStringLiteral("ReportPage"));
    QWidget* body = window_.ReportBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    ReportRE_ = new QTextEdit(body);
    ReportRE_->setObjectName(QStringLiteral("ReportRE"));
    ReportRE_->setReadOnly(true);
    ReportRE_->setLineWrapMode(QTextEdit::NoWrap);
    ReportRE_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReportRE_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(ReportRE_, 1);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("&Save"), body);
    save->setObjectName(QStringLiteral("SaveReportBtn"));
    save->setToolTip(QStringLiteral("Save Report"));
    auto* print = new QPushButton(QStringLiteral("Print"), body);
    print->setObjectName(QStringLiteral("PrintReportBtn"));
    print->setToolTip(QStringLiteral("Print Report"));
    row->addWidget(save);
    row->addWidget(print);
    row->addStretch(1);
    layout->addLayout(row);

    QAction* saveAct = window_.Actions().SaveReportAct;
    saveAct->setText(QStringLiteral("&Save"));
    saveAct->setToolTip(QStringLiteral("Save Report"));
    // The button triggers the window's action and does not call SaveReport itself, so button and
    // action share whatever handler the action has; this constructor connects none to it.
    connect(save, &QPushButton::clicked, saveAct, &QAction::trigger);
    QAction* printAct = window_.Actions().PrintAct;
    printAct->setText(QStringLiteral("Print"));
    printAct->setToolTip(QStringLiteral("Print Report"));
    printAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printAct->setEnabled(true);
    connect(printAct, &QAction::triggered, this, &TReportPage::PrintReport);
    connect(print, &QPushButton::clicked, printAct, &QAction::trigger);
}

// Later calls return the same dialog, so its state carries over from one save to the next. The
// window is its parent and deletes it.
QFileDialog* TReportPage::SaveDialog() {
    if (SaveRepSD_) return SaveRepSD_;
    SaveRepSD_ = new QFileDialog(&window_, QStringLiteral("Save As"));
    SaveRepSD_->setObjectName(QStringLiteral("SaveRepSD"));
    SaveRepSD_->setAcceptMode(QFileDialog::AcceptSave);
    SaveRepSD_->setNameFilters(DialogFilters(QString::fromLatin1(kReportSaveFilter)));
    return SaveRepSD_;
}

// Line breaks go between lines only: three lines give two breaks, and an empty report gives an
// empty text.
void TReportPage::ShowReport() {
    QString text;
    const std::vector<PString>& lines = session_.Report().Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += QLatin1Char('\n');
        text += ToQString(lines[i]);
    }
    ReportRE_->setPlainText(text);
}

void TReportPage::SaveReport() {
    QFileDialog* dialog = SaveDialog();
    dialog->selectFile(QString());
    if (dialog->exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog->selectedFiles();
    // An empty name or an existing folder ends the save without a message.
    if (chosen.isEmpty() || chosen.front().isEmpty() || QFileInfo(chosen.front()).isDir()) return;
    // The position in the filter list, counted from 0, is what ReportFileName gets as the chosen
    // format; a filter that is not in the list would give -1. The order of kReportSaveFilter
    // therefore matters.
    const int filter =
        static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter()));
    const PString name = ReportFileName(FromQString(chosen.front()), filter);
    std::string error;
    if (!SaveReportFile(session_.Report().Lines(), name, &error))
        services_.ShowError(QString::fromStdString(error));
}

void TReportPage::PrintReport() {
    QPrinter printer;
    printer.setDocName(window_.windowTitle());
    QPrintDialog dialog(&printer, &window_);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog runs its own event loop, so the window title may have changed since it was
    // opened; the job and the document both take the title as it is now.
    printer.setDocName(window_.windowTitle());
    ReportRE_->document()->setMetaInformation(QTextDocument::DocumentTitle, window_.windowTitle());
    ReportRE_->print(&printer);
}
