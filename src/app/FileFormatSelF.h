#pragma once
// "File Format Options": the scope of one search item (kind, up to four values and
// the CSV separator). Values are read back only after "&Ok" passed its check.

#include <QDialog>
#include <QList>
#include <array>

#include "text/PString.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct TFileFormatValues {
    int32_t ScopeKind = 0;
    int32_t ScopeValue1 = 0;
    int32_t ScopeValue2 = 0;
    int32_t ScopeValue3 = 0;
    int32_t ScopeValue4 = 0;
    PString CsvSeparator = PL(";");
    bool operator==(const TFileFormatValues&) const = default;
};

class TFileFormatSelF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kKinds = 8;

    explicit TFileFormatSelF(const TFileFormatValues& values, QWidget* parent = nullptr);

    bool Result() const { return result_; }
    TFileFormatValues Values() const;

    // One radio button per scope kind and its number fields (value 1..4 in order).
    std::array<QRadioButton*, kKinds> Kinds;
    std::array<QList<QLineEdit*>, kKinds> Fields;
    QComboBox* CSVCharacter;
    QPushButton* SaveBtn;
    QPushButton* CloseBtn;

private:
    void KindClick();
    void SaveBtnClick();
    int CheckedKind() const;

    TFileFormatValues in_;
    bool result_ = false;
};
