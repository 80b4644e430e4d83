#pragma once
// The "Report" page of a project window: the session's report as read-only text, "Save"
// (text or rich text, by the chosen filter) and "Print". User-interface thread only.

#include <QObject>

class QFileDialog;
class QTextEdit;
class TProjectWindowServices;
class TRepFrmF;
class TSearchSession;

class TReportPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into window's "Report" body.
    TReportPage(TRepFrmF& window, TSearchSession& session, TProjectWindowServices& services,
                QObject* parent);

    // Shows the session's report as it is now.
    void ShowReport();
    void SaveReport();
    void PrintReport();

    QTextEdit* ReportEdit() const { return ReportRE_; }
    // Made on first use: a file dialog watches its folder from the moment it exists.
    QFileDialog* SaveDialog();

private:
    TRepFrmF& window_;
    TSearchSession& session_;
    TProjectWindowServices& services_;
    QTextEdit* ReportRE_ = nullptr;
    QFileDialog* SaveRepSD_ = nullptr;
};
