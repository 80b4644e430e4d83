#pragma once
// "File Search Properties": the size and modification-date bounds of a file source,
// edited on a copy that the calling dialog keeps.

#include <QDialog>
#include <cstdint>

#include "text/PString.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QTimeEdit;
class TUpDownEdit;

// The bounds part of a file source.
struct TSearchProperties {
    int64_t MinSize = 0;
    int64_t MaxSize = 0;
    int32_t DateChoice = 0;
    TDateTime ModifiedAfter = 0;
    TDateTime ModifiedBefore = 0;
    bool operator==(const TSearchProperties&) const = default;
};

class TExSelDirF : public QDialog {
    Q_OBJECT
public:
    explicit TExSelDirF(const TSearchProperties& values, QWidget* parent = nullptr);

    bool Result() const { return result_; }
    // The confirmed values (only meaningful when Result() is true).
    TSearchProperties Values() const { return out_; }

    QButtonGroup* FileModifyR;
    QButtonGroup* FileSizeR;
    QGroupBox* CustomFileModifyG;
    QGroupBox* CustomFileSizeG;
    QCheckBox* FileModifyAfterChk;
    QDateEdit* FileModifyAfterDate;
    QTimeEdit* FileModifyAfterTime;
    QCheckBox* FileModifyBeforeChk;
    QDateEdit* FileModifyBeforeDate;
    QTimeEdit* FileModifyBeforeTime;
    QCheckBox* CustomFileSizeBiggerChk;
    QCheckBox* CustomFileSizeSmallerChk;
    TUpDownEdit* CustomFileSizeBiggerE;
    TUpDownEdit* CustomFileSizeSmallerE;
    QPushButton* SaveBtn;
    QPushButton* CloseBtn;

private:
    void SaveBtnClick();
    void UpdateCustomGroups();

    TSearchProperties out_;
    bool result_ = false;
};
