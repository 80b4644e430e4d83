#pragma once
// "Select File Source" for a list of paths (dropped files and folders): one source
// per checked path, all with the same patterns, bounds and destination.

#include <QDialog>
#include <vector>

#include "app/SelDirF.h"

class QListWidget;

class TImportFilesF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSearchPageHeight = 316;
    static constexpr int kReplacePageHeight = 444;

    TImportFilesF(const std::vector<PString>& paths, const PString& defaultDest, int projectMode,
                  QWidget* parent = nullptr);

    bool Result() const { return result_; }
    // One source per checked path, in list order.
    std::vector<TSrcFileSelRec> Sources() const;

    QTabWidget* PGCtrl;
    QListWidget* SourceList;
    QPushButton* SelAllBtn;
    QPushButton* DeSelAllBtn;
    QLineEdit* InMaskE;
    QLineEdit* ExMaskE;
    QCheckBox* SubsChk;
    QPushButton* BitBtn1;
    TDestControls Dest1;
    QPushButton* OkBtn1;
    QPushButton* CancelBtn1;

protected:
    bool event(QEvent* event) override;

private:
    void OkBtn1Click();
    void CheckAll(bool on);

    PString defaultDest_;
    TSearchProperties props_;
    bool result_ = false;
};
