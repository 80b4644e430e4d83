/*
 * Moves the settings record to and from a per-user INI file through QSettings. Two tables pair
 * each key with a pointer to a member, and std::visit on that pointer picks the ReadValue or
 * StoredForm overload for the member's type. Loading starts from the factory defaults and
 * overwrites what it can read; saving writes the keys, syncs, and only then copies the record into
 * AppDef(). WordDelimiters and KeepCaseDefault are in neither table: a load gives them their
 * defaults and a save leaves their live values alone.
 */
#include "model/AppSettings.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QtEndian>
#include <cstring>
#include <variant>

#include "model/UserMessages.h"
#include "text/QtText.h"

namespace {

const char* const kReadError = "Error ! Plurevo default settings can not read from your registry.";
const char* const kSaveError = "Error ! Plurevo default settings can not save to your registry";

// Each stored value and the field it fills; the member's type decides the stored form.
using TFieldRef = std::variant<PString TAppDefRec::*, bool TAppDefRec::*, int32_t TAppDefRec::*,
                               int64_t TAppDefRec::*, TDateTime TAppDefRec::*>;

// The name is the key in the INI file, so renaming one orphans the value users have already
// stored.
struct TStoredValue {
    const char* name;
    TFieldRef field;
};

// Reading and writing keep the same (different) orders as the registry code always had:
// a failure part way leaves the earlier values in place.
const TStoredValue kLoadOrder[] = {
    {"IncFilePtr", &TAppDefRec::IncFilePtr},
    {"ExcFilePtr", &TAppDefRec::ExcFilePtr},
    {"SourceDir", &TAppDefRec::SourceDir},
    {"DestDir", &TAppDefRec::DestDir},
    {"SubDirs", &TAppDefRec::SubDirs},
    {"WarmBeforeOpenPtr", &TAppDefRec::WarmBeforeOpenPtr},
    {"OnExitAskSaveChk", &TAppDefRec::OnExitAskSaveChk},
    {"CaseSensChk", &TAppDefRec::CaseSensChk},
    {"RegExUseChk", &TAppDefRec::RegExUseChk},
    {"RegExGreedyChk", &TAppDefRec::RegExGreedyChk},
    {"RegExMultiLineChk", &TAppDefRec::RegExMultiLineChk},
    {"RegExSingleLineChk", &TAppDefRec::RegExSingleLineChk},
    {"RegExExtendedChk", &TAppDefRec::RegExExtendedChk},
    {"RegExAnchoredChk", &TAppDefRec::RegExAnchoredChk},
    {"FileSizeOption", &TAppDefRec::FileSizeOption},
    {"MinFileSize", &TAppDefRec::MinFileSize},
    {"MaxFileSize", &TAppDefRec::MaxFileSize},
    {"DateOption", &TAppDefRec::DateOption},
    {"MinDate", &TAppDefRec::MinDate},
    {"MaxDate", &TAppDefRec::MaxDate},
    {"UseOLEAutomation", &TAppDefRec::UseOLEAutomation},
    {"UsePDFFiles", &TAppDefRec::UsePDFFiles},
    {"GenMaxFileSize", &TAppDefRec::GenMaxFileSize},
    {"SearchWorkers", &TAppDefRec::SearchWorkers},
};

// Differs from kLoadOrder only in that DateOption and FileSizeOption come after the limits they
// belong to. A new setting needs a row in both tables: without one here it is not written, without
// one there it is not read.
const TStoredValue kSaveOrder[] = {
    {"IncFilePtr", &TAppDefRec::IncFilePtr},
    {"ExcFilePtr", &TAppDefRec::ExcFilePtr},
    {"SourceDir", &TAppDefRec::SourceDir},
    {"DestDir", &TAppDefRec::DestDir},
    {"SubDirs", &TAppDefRec::SubDirs},
    {"WarmBeforeOpenPtr", &TAppDefRec::WarmBeforeOpenPtr},
    {"OnExitAskSaveChk", &TAppDefRec::OnExitAskSaveChk},
    {"CaseSensChk", &TAppDefRec::CaseSensChk},
    {"RegExUseChk", &TAppDefRec::RegExUseChk},
    {"RegExGreedyChk", &TAppDefRec::RegExGreedyChk},
    {"RegExMultiLineChk", &TAppDefRec::RegExMultiLineChk},
    {"RegExSingleLineChk", &TAppDefRec::RegExSingleLineChk},
    {"RegExExtendedChk", &TAppDefRec::RegExExtendedChk},
    {"RegExAnchoredChk", &TAppDefRec::RegExAnchoredChk},
    {"MinFileSize", &TAppDefRec::MinFileSize},
    {"MaxFileSize", &TAppDefRec::MaxFileSize},
    {"MinDate", &TAppDefRec::MinDate},
    {"MaxDate", &TAppDefRec::MaxDate},
    {"DateOption", &TAppDefRec::DateOption},
    {"FileSizeOption", &TAppDefRec::FileSizeOption},
    {"UseOLEAutomation", &TAppDefRec::UseOLEAutomation},
    {"UsePDFFiles", &TAppDefRec::UsePDFFiles},
    {"GenMaxFileSize", &TAppDefRec::GenMaxFileSize},
    {"SearchWorkers", &TAppDefRec::SearchWorkers},
};

// The two names decide the path of the file, so changing either starts from an empty one.
// QSettings falls back by default to organisation-wide and system-wide files, so a key missing
// from the user's own file may still be found.
QSettings OpenSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Halvorn"),
                     QStringLiteral("Plurevo"));
}

// A stored 32-bit integer. The INI file holds text, so a value is of the wrong type when
// it is no whole number or does not fit 32 bits (signed, or unsigned as a registry DWORD
// may have been written). The result is the 32-bit value with its sign.
bool ReadInt32(const QVariant& value, int32_t& out) {
    // Text is what the file yields; the integer types cover values that QSettings still holds as
    // they were set. On each false return out is untouched, which is how a bad value keeps its
    // default.
    const int type = value.metaType().id();
    if (type != QMetaType::QString && type != QMetaType::Int && type != QMetaType::UInt &&
        type != QMetaType::LongLong && type != QMetaType::ULongLong)
        return false;
    bool ok = false;
    // Blanks around the number are accepted, while an empty text or "1.5" leaves ok false. Parsing
    // in 64 bits lets the range test below see values that do not fit 32.
    const qlonglong v = value.toString().trimmed().toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > static_cast<qlonglong>(UINT32_MAX)) return false;
    // Both spellings of the same bits meet here: "-1" and "4294967295" each give -1.
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool ReadValue(const QVariant& value, PString& out) {
    // An unquoted value with commas in an INI file arrives from QSettings as a string list, and is
    // refused here.
    if (value.metaType().id() != QMetaType::QString) return false;
    out = FromQString(value.toString());
    return true;
}

bool ReadValue(const QVariant& value, bool& out) {
    int32_t v = 0;
    if (!ReadInt32(value, v)) return false;
    // Any whole number other than 0 counts as true, not just the 1 that StoredForm writes.
    out = v != 0;
    return true;
}

bool ReadValue(const QVariant& value, int32_t& out) { return ReadInt32(value, out); }

bool ReadValue(const QVariant& value, int64_t& out) {
    int32_t v = 0;
    if (!ReadInt32(value, v)) return false;
    out = v;  // widened with its sign
    return true;
}

// A date: eight bytes of binary data holding the little-endian floating-point value.
bool ReadValue(const QVariant& value, TDateTime& out) {
    if (value.metaType().id() != QMetaType::QByteArray) return false;
    const QByteArray bytes = value.toByteArray();
    // The length must match exactly, because the copy below fills the whole double from these
    // bytes.
    if (bytes.size() != 8) return false;
    const uint64_t bits = qFromLittleEndian<uint64_t>(bytes.constData());
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

QVariant StoredForm(const PString& v) { return ToQString(v); }
// Written as a number because ReadInt32 takes neither a bool variant nor the text "true".
QVariant StoredForm(bool v) { return v ? 1 : 0; }
QVariant StoredForm(int32_t v) { return v; }
// Sizes are stored in 32 bits: their low 32 bits, read back with the sign.
QVariant StoredForm(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
QVariant StoredForm(TDateTime v) {
    // The bits are copied, not converted, so the date comes back exactly. The value 1.0 has the
    // bits 0x3FF0000000000000 and is stored as six zero bytes, then F0 and 3F.
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian<uint64_t>(bits, bytes.data());
    return bytes;
}

QString StatusText(QSettings::Status status) {
    switch (status) {
        case QSettings::AccessError:
            return QStringLiteral("access denied");
        case QSettings::FormatError:
            return QStringLiteral("the settings file is damaged");
        default:
            return QStringLiteral("unknown error");
    }
}

}  // namespace

void LoadSettings(TAppDefRec& record, TUserMessages& messages) {
    // Filling in the defaults first means that the early return below, an absent key and an
    // unreadable value all leave a usable record.
    record = DefaultAppDefRec();
    QSettings settings = OpenSettings();
    if (settings.status() != QSettings::NoError) {
        messages.ShowError(kReadError);
        return;
    }
    // A value of the wrong type keeps its default; the others are still read and the
    // user is told once.
    bool skipped = false;
    for (const TStoredValue& entry : kLoadOrder) {
        const QString key = QString::fromLatin1(entry.name);
        // An absent key is no error: the default stands and the user is not told.
        if (!settings.contains(key)) continue;
        const QVariant value = settings.value(key);
        // The right side of |= is evaluated even when skipped is already true, so one bad value
        // does not stop later ones from being read.
        auto read = [&](auto member) { skipped |= !ReadValue(value, record.*member); };
        std::visit(read, entry.field);
    }
    if (skipped) messages.ShowError(kReadError);
}

bool SaveSettings(const TAppDefRec& record, TUserMessages& messages) {
    QSettings settings = OpenSettings();
    if (settings.status() != QSettings::NoError) {
        messages.ShowError(kSaveError);
        return false;
    }
    for (const TStoredValue& entry : kSaveOrder) {
        std::visit(
            [&](auto member) {
                settings.setValue(QString::fromLatin1(entry.name), StoredForm(record.*member));
            },
            entry.field);
    }
    // setValue changes only what QSettings holds in memory. The sync forces the write, so that the
    // status tested next tells whether the file was really written.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        const QString text = QStringLiteral("The settings can not be written to %1 (%2).")
                                 .arg(settings.fileName(), StatusText(settings.status()));
        messages.ShowError(text.toStdString());
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the live settings as they
    // were. The two fields that are not stored are copied out first, because the assignment
    // replaces the whole record.
    TAppDefRec& global = AppDef();
    const PString delimiters = global.WordDelimiters;
    const bool keepCase = global.KeepCaseDefault;
    global = record;
    global.WordDelimiters = delimiters;
    global.KeepCaseDefault = keepCase;
    return true;
}
