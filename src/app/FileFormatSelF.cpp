/*
 * Lets the user pick one of eight scope kinds, fill in its numbers and choose a CSV separator. One
 * table drives the layout, and its index serves as scope kind, button id and position in Kinds and
 * Fields. KindClick enables only the inputs of the checked kind, and the enabled state of the
 * separator box then tells both the check on "&Ok" and Values() whether the separator counts.
 * Values() reads the widgets directly, so the caller must call it while the dialog still exists.
 */
#include "app/FileFormatSelF.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "text/RepLib.h"

namespace {

// Name becomes the radio button's object name, and FieldName is the prefix for those of its number
// fields. The texts are converted with fromLatin1, so they must stay within Latin-1.
struct KindDef {
    const char* Name;
    const char* Caption;
    const char* FieldName;
    std::vector<const char*> Labels;  // one per used value, in value order
};

// A row's position is the ScopeKind value, so new kinds must not shift existing rows, and
// IsCsvKind has to match the order. A row may have at most four labels, because the constructor
// and Values() index arrays of four values.
const KindDef kKindDefs[TFileFormatSelF::kKinds] = {
    {"SecNormal", "Normal", "", {}},
    {"SecKarakterAra",
     "Within a particular character range",
     "KarakterAra",
     {"First char position", "Length"}},
    {"SecIkiSatir",
     "Within Range of Two Lines",
     "IkiSatir",
     {"First row number", "Last row number"}},
    {"SecIkiSutun", "Search in Column Range", "IkiSutun", {"First col number", "Field length"}},
    {"SecSatirSutun",
     "By Specifying Line and Column Range",
     "SatirSutun",
     {"First row number", "Last row number", "First column number", "Length"}},
    {"SecCsvTekli", "Search in a column of CSV format file", "CsvTekli", {"Field number"}},
    {"SecCsvIkili",
     "Search in 2 Column Range in CSV format file",
     "CsvIkili",
     {"First field number", "Last field number"}},
    {"SecCsvSatCol",
     "Search By Specifying Line and Column Range in CSV File",
     "CsvSatCol",
     {"First row number", "Last row number", "First field number", "Last field number"}},
};

bool IsCsvKind(int kind) { return kind >= 5 && kind <= 7; }

}  // namespace

TFileFormatSelF::TFileFormatSelF(const TFileFormatValues& values, QWidget* parent)
    : QDialog(parent), in_(values) {
    setWindowTitle(QStringLiteral("File Format Options"));
    auto* toolBar = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("&Ok"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    SaveBtn->setDefault(true);
    toolBar->addWidget(SaveBtn);
    toolBar->addWidget(CloseBtn);
    toolBar->addStretch(1);

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("File Format Options"));
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);
    auto* group = new QButtonGroup(this);
    int row = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        const KindDef& def = kKindDefs[kind];
        auto* radio = new QRadioButton(QString::fromLatin1(def.Caption), page);
        radio->setObjectName(QString::fromLatin1(def.Name));
        group->addButton(radio, kind);
        Kinds[kind] = radio;
        grid->addWidget(radio, row++, 0, 1, 8);
        // The plain kind takes a second grid row for its note and skips the field loop, so
        // Fields[0] stays empty.
        if (kind == 0) {
            auto* note = new QLabel(
                QStringLiteral("If the files searched contain plain text lines or there isn't "
                               "any format, then this option should be checked (default "
                               "option)."),
                page);
            note->setWordWrap(true);
            note->setIndent(24);
            grid->addWidget(note, row++, 0, 1, 8);
            continue;
        }
        // Each label and edit pair takes two columns, so four pairs fill columns 0 to 7, the width
        // that the captions span.
        int column = 0;
        for (size_t i = 0; i < def.Labels.size(); ++i) {
            auto* label = new QLabel(QString::fromLatin1(def.Labels[i]), page);
            auto* edit = new QLineEdit(QStringLiteral("0"), page);
            // Numbered from 1: the third field of the last kind is named "CsvSatCol3".
            edit->setObjectName(QString::fromLatin1(def.FieldName) + QString::number(i + 1));
            edit->setFixedWidth(60);
            label->setBuddy(edit);
            label->setIndent(column == 0 ? 24 : 6);
            grid->addWidget(label, row, column++, Qt::AlignRight);
            grid->addWidget(edit, row, column++);
            Fields[kind].append(edit);
        }
        ++row;
    }
    grid->setColumnStretch(7, 1);
    auto* csvLabel = new QLabel(QStringLiteral("Seperate Character for CSV formats"), page);
    CSVCharacter = new QComboBox(page);
    CSVCharacter->setObjectName(QStringLiteral("CSVCharacter"));
    CSVCharacter->setEditable(true);
    // Without this, pressing Enter in the editable box would add the typed text to the list.
    CSVCharacter->setInsertPolicy(QComboBox::NoInsert);
    CSVCharacter->addItems({QStringLiteral(";"), QStringLiteral(","), QStringLiteral("TAB"),
                            QStringLiteral("SPACE"), QString()});
    CSVCharacter->setMinimumWidth(90);
    csvLabel->setBuddy(CSVCharacter);
    auto* csvRow = new QHBoxLayout;
    csvRow->setSpacing(8);
    csvRow->addWidget(csvLabel);
    csvRow->addWidget(CSVCharacter);
    csvRow->addStretch(1);
    grid->addLayout(csvRow, row++, 0, 1, 8);
    grid->setRowStretch(row, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolBar);
    layout->addWidget(tabs, 1);

    // A change of kind emits this for the button going off and for the one going on; reacting to
    // the second alone runs KindClick once.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) KindClick();
    });
    connect(SaveBtn, &QPushButton::clicked, this, &TFileFormatSelF::SaveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the separator's text, the kind's button and its values.
    const PString& sep = values.CsvSeparator;
    // Tab and space would be invisible in the box, so they are shown as words; Values() turns the
    // words back into the characters.
    if (sep == PL("\t"))
        CSVCharacter->setEditText(QStringLiteral("TAB"));
    else if (sep == PL(" "))
        CSVCharacter->setEditText(QStringLiteral("SPACE"));
    else
        CSVCharacter->setEditText(ToQString(sep));
    // Room for the list words "TAB" and "SPACE" and for a longer separator passed in;
    // "&Ok" insists on one character.
    CSVCharacter->lineEdit()->setMaxLength(std::max(5, int(CSVCharacter->currentText().size())));
    // Any kind outside 1 to 7 opens as the plain kind 0, which also keeps the array indexes below
    // in range.
    int kind = values.ScopeKind >= 1 && values.ScopeKind <= 7 ? values.ScopeKind : 0;
    const int32_t used[4] = {values.ScopeValue1, values.ScopeValue2, values.ScopeValue3,
                             values.ScopeValue4};
    // Only the opening kind's fields are filled; the other kinds keep "0". Kind 3 with values 5,
    // 10, 0, 0 shows 5 and 10 in its two fields.
    for (int i = 0; i < Fields[kind].size(); ++i)
        Fields[kind][i]->setText(QString::number(used[i]));
    Kinds[kind]->setChecked(true);
    KindClick();
    resize(560, 520);
}

// The separator box is disabled first and enabled again only if the checked kind is a CSV one, so
// switching from a CSV kind to another kind turns it off.
void TFileFormatSelF::KindClick() {
    CSVCharacter->setEnabled(false);
    for (int kind = 0; kind < kKinds; ++kind) {
        bool on = Kinds[kind]->isChecked();
        for (QLineEdit* edit : Fields[kind]) edit->setEnabled(on);
        if (on && IsCsvKind(kind)) CSVCharacter->setEnabled(true);
    }
}

int TFileFormatSelF::CheckedKind() const {
    for (int kind = 0; kind < kKinds; ++kind)
        if (Kinds[kind]->isChecked()) return kind;
    return 0;
}

// Outside the CSV kinds the box is disabled and its text is not checked. Otherwise the text must
// be one of the two words or exactly one character: ";" passes, while an empty text and ";;" are
// refused. The words are case-sensitive, so "tab" fails as three characters. A refusal leaves the
// dialog open.
void TFileFormatSelF::SaveBtnClick() {
    QString text = CSVCharacter->currentText();
    if (CSVCharacter->isEnabled() && text != QLatin1String("SPACE") &&
        text != QLatin1String("TAB") && FromQString(text).size() != 1) {
        ShowMessageText(QStringLiteral(
            "\"Seperate Character for csv formats\" length error.(only 1 character length)."));
        return;
    }
    result_ = true;
    accept();
}

TFileFormatValues TFileFormatSelF::Values() const {
    TFileFormatValues v;
    // The separator passed in is kept unless a CSV kind is checked, so editing another kind does
    // not lose it.
    v.CsvSeparator = in_.CsvSeparator;
    v.ScopeKind = CheckedKind();
    int32_t* targets[4] = {&v.ScopeValue1, &v.ScopeValue2, &v.ScopeValue3, &v.ScopeValue4};
    // Only the checked kind's fields are read and the remaining values stay 0. Kind 1 with 10 and
    // 5 gives ScopeValue1 = 10, ScopeValue2 = 5 and 0 for the other two, whatever was loaded
    // before.
    const QList<QLineEdit*>& fields = Fields[v.ScopeKind];
    for (int i = 0; i < fields.size(); ++i)
        *targets[i] = static_cast<int32_t>(ParseInt(FromQString(fields[i]->text())));
    if (CSVCharacter->isEnabled()) {
        QString text = CSVCharacter->currentText();
        if (text == QLatin1String("TAB"))
            v.CsvSeparator.assign(1, PChar('\t'));
        else if (text == QLatin1String("SPACE"))
            v.CsvSeparator.assign(1, PChar(' '));
        else
            v.CsvSeparator = FromQString(text);
    }
    return v;
}
