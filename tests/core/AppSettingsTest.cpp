/*
 * Checks how the settings record is loaded from and saved to an INI file, including what happens
 * to missing, mistyped and unreadable values. A test typically writes raw INI text or saves a
 * record, loads the result into a TAppDefRec and compares it with the expected one, while
 * RecordingMessages collects the errors reported on the way. Two things are shared by the whole
 * process: the QSettings user path and the global record behind AppDef(). The fixture therefore
 * redirects the path before each test and puts the global record back after it.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RecordingMessages.h"
#include "TempDir.h"
#include "model/AppDefRec.h"
#include "model/AppSettings.h"

namespace {

// Compared as a whole, so the text must match exactly; a mistyped value and an unreadable file
// both give it.
const char* const kReadError = "Error ! Plurevo default settings can not read from your registry.";

// Every test gets its own settings folder; the user's settings are never touched.
class AppSettingsTest : public ::testing::Test {
protected:
    // setPath affects only QSettings objects created later, so it has to run before a test loads
    // or saves. The path is not reset afterwards, as the next SetUp sets its own.
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(dir_.Path().string()));
        savedGlobal_ = AppDef();
    }
    // AppDef() gives a reference, so this assignment writes the global record itself. Without it,
    // a successful save would leak its values into later tests.
    void TearDown() override { AppDef() = savedGlobal_; }

    // The tests that write raw text or block the file depend on this being the path that loading
    // and saving use.
    std::string IniFile() const { return dir_.File("Halvorn/Plurevo.ini"); }
    void WriteIni(const std::string& text) const { dir_.Write("Halvorn/Plurevo.ini", text); }
    std::string ReadIni() const {
        std::ifstream f(IniFile(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    TempDir dir_;
    TAppDefRec savedGlobal_;
};

// Starts from the defaults and changes many fields, so that a changed field lost in saving or
// loading comes back as its default and breaks the comparison of whole records.
TAppDefRec UnusualRecord() {
    TAppDefRec r = DefaultAppDefRec();
    r.IncFilePtr = PL("*.txt;*.htm");
    // Commas, equals signs, quotes and a hash can have a meaning in INI text, so they return
    // intact only if they are quoted or escaped on the way out.
    r.ExcFilePtr = PL("a,b=c \"q\" 'x' #1");
    // The non-ASCII path is used only where the character type can hold it; U+4E2D does not fit
    // into a single narrow character.
    r.SourceDir = kUnicodeBuild ? PL("/home/\u00e7a\u011f\u4e2d/") : PL("/home/src/");
    r.DestDir = PL("/out/");
    r.WarmBeforeOpenPtr = PL("*.sh");
    r.OnExitAskSaveChk = false;
    r.CaseSensChk = true;
    r.RegExUseChk = false;
    r.RegExGreedyChk = false;
    r.RegExMultiLineChk = true;
    r.RegExSingleLineChk = true;
    r.RegExExtendedChk = true;
    r.RegExAnchoredChk = true;
    r.SubDirs = false;
    r.FileSizeOption = 2;
    r.MinFileSize = -1;
    r.MaxFileSize = 2048;
    r.DateOption = 7;
    // Quarters and halves are exact in binary, so the dates can be compared with == after the
    // round trip.
    r.MinDate = 39000.25;
    r.MaxDate = 45000.5;
    r.UsePDFFiles = false;
    r.UseOLEAutomation = false;
    r.GenMaxFileSize = 100;
    return r;
}

}  // namespace

TEST_F(AppSettingsTest, NothingStoredGivesEveryDefaultSilently) {
    RecordingMessages messages;
    TAppDefRec r;
    LoadSettings(r, messages);
    EXPECT_EQ(r, DefaultAppDefRec());
    EXPECT_TRUE(messages.Silent());
}

TEST_F(AppSettingsTest, OnlyDestDirStoredKeepsEveryOtherDefault) {
    WriteIni("[General]\nDestDir=/data/Out/\n");
    RecordingMessages messages;
    TAppDefRec r;
    LoadSettings(r, messages);
    TAppDefRec expected = DefaultAppDefRec();
    expected.DestDir = PL("/data/Out/");
    // Comparing whole records also catches a default that was disturbed by reading the one stored
    // key.
    EXPECT_EQ(r, expected);
    EXPECT_TRUE(messages.Silent());
}

// A default folder of "/" walked the whole machine (/proc, /sys, every mount).
TEST_F(AppSettingsTest, FactoryFoldersAreTheHomeFolder) {
    const char* saved = std::getenv("HOME");
    // Copied because the setenv calls below may invalidate the pointer; after them, saved serves
    // only as a null check.
    const std::string savedHome = saved != nullptr ? saved : "";
    ::setenv("HOME", "/home/tester", 1);
    const TAppDefRec r = DefaultAppDefRec();
    // The folder gets a trailing slash that HOME does not have. The checks are EXPECT, not ASSERT,
    // so a failure still reaches the code that restores HOME.
    EXPECT_EQ(r.SourceDir, PL("/home/tester/"));
    EXPECT_EQ(r.DestDir, PL("/home/tester/"));
    ::setenv("HOME", "relative", 1);  // not a folder to start from: the password database
    EXPECT_NE(DefaultAppDefRec().SourceDir, PL("relative/"));
    // The real folder depends on the account running the test, so only its form is checked:
    // absolute, with a slash at the end.
    EXPECT_EQ(DefaultAppDefRec().SourceDir.front(), PChar('/'));
    EXPECT_EQ(DefaultAppDefRec().SourceDir.back(), PChar('/'));
    if (saved != nullptr)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

struct StoredIntCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* stored;
    int64_t expected;
};

using StoredIntParam = ::testing::WithParamInterface<StoredIntCase>;
class SizeWidening : public AppSettingsTest, public StoredIntParam {};

TEST_P(SizeWidening, ThirtyTwoBitValueKeepsItsSign) {
    const auto& c = GetParam();
    // The same text goes into three fields, so the two sizes and the option must follow the same
    // conversion.
    WriteIni(std::string("[General]\nMinFileSize=") + c.stored + "\nMaxFileSize=" + c.stored +
             "\nFileSizeOption=" + c.stored + "\n");
    RecordingMessages messages;
    TAppDefRec r;
    LoadSettings(r, messages);
    EXPECT_EQ(r.MinFileSize, c.expected);
    EXPECT_EQ(r.MaxFileSize, c.expected);
    EXPECT_EQ(r.FileSizeOption, c.expected);
    EXPECT_TRUE(messages.Silent());
}

// A stored number is taken as 32 bits and then widened with its sign. 4294967295 is 0xFFFFFFFF and
// gives -1; 2147483648 is 0x80000000 and gives -2147483648.
INSTANTIATE_TEST_SUITE_P(Stored, SizeWidening,
                         ::testing::Values(StoredIntCase{"MinusOne", "-1", -1},
                                           StoredIntCase{"MinusOneAsUnsignedDword", "4294967295",
                                                         -1},
                                           StoredIntCase{"Positive", "2048", 2048},
                                           StoredIntCase{"HighBitSet", "2147483648", INT32_MIN},
                                           StoredIntCase{"Zero", "0", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WrongTypeCase {
    const char* name;
    const char* line;  // the bad value
    // Looks at the one field that the bad line sets. A plain function pointer is enough because
    // the lambdas capture nothing.
    bool (*keptDefault)(const TAppDefRec&);
};

class WrongType : public AppSettingsTest, public ::testing::WithParamInterface<WrongTypeCase> {};

// The bad value keeps its default, one message is shown, and the values stored before
// and after it in reading order are still read.
TEST_P(WrongType, IsSkippedAndTheOthersAreRead) {
    const auto& c = GetParam();
    WriteIni(std::string("[General]\nIncFilePtr=*.log\n") + c.line +
             "\nGenMaxFileSize=100\nUsePDFFiles=0\n");
    RecordingMessages messages;
    TAppDefRec r;
    LoadSettings(r, messages);
    // The record must hold the default for the bad field and the stored values for the three good
    // ones, so one bad value may not end the reading.
    EXPECT_TRUE(c.keptDefault(r));
    EXPECT_EQ(r.IncFilePtr, PL("*.log"));
    EXPECT_EQ(r.GenMaxFileSize, 100);
    EXPECT_FALSE(r.UsePDFFiles);
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0], kReadError);
}

// The bad lines rely on how QSettings reads INI text: @ByteArray(...) gives binary data and an
// unquoted comma gives a list, neither of which is a plain string. 4294967296 is one more than 32
// bits can hold. A stored date needs eight bytes, so the three bytes "abc" are rejected just like
// a date written as text.
INSTANTIATE_TEST_SUITE_P(
    Values, WrongType,
    ::testing::Values(WrongTypeCase{"TextForBoolean", "CaseSensChk=yes",
                                    [](const TAppDefRec& r) { return r.CaseSensChk == false; }},
                      WrongTypeCase{"BinaryForBoolean", "SubDirs=@ByteArray(0)",
                                    [](const TAppDefRec& r) { return r.SubDirs == true; }},
                      WrongTypeCase{"TooLargeForThirtyTwoBits", "MinFileSize=4294967296",
                                    [](const TAppDefRec& r) { return r.MinFileSize == 0; }},
                      WrongTypeCase{"TextForDate", "MinDate=12.03.2007",
                                    [](const TAppDefRec& r) { return r.MinDate == 0; }},
                      WrongTypeCase{"ShortBinaryDate", "MaxDate=@ByteArray(abc)",
                                    [](const TAppDefRec& r) { return r.MaxDate == 0; }},
                      WrongTypeCase{"BinaryForString", "DestDir=@ByteArray(/x/)",
                                    [](const TAppDefRec& r) { return r.DestDir == DefaultAppDefRec().DestDir; }},
                      WrongTypeCase{"ListForString", "SourceDir=a, b",
                                    [](const TAppDefRec& r) { return r.SourceDir == DefaultAppDefRec().SourceDir; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppSettingsTest, SavedValuesLoadBackAndReachTheGlobalRecord) {
    // The global record and the saved one get different values in the two fields that are not
    // saved, so the test can tell which side each came from.
    AppDef() = DefaultAppDefRec();
    AppDef().KeepCaseDefault = true;
    AppDef().WordDelimiters = PL(" .");
    TAppDefRec saved = UnusualRecord();
    saved.WordDelimiters = PL("x");
    saved.KeepCaseDefault = false;
    RecordingMessages messages;
    ASSERT_TRUE(SaveSettings(saved, messages));
    EXPECT_TRUE(messages.Silent());

    // The global record takes every saved field but the two the dialog does not hold.
    TAppDefRec expectedGlobal = saved;
    expectedGlobal.WordDelimiters = PL(" .");
    expectedGlobal.KeepCaseDefault = true;
    // The global record keeps its own " ." and true, although the saved record held "x" and false.
    EXPECT_EQ(AppDef(), expectedGlobal);

    TAppDefRec loaded;
    LoadSettings(loaded, messages);
    TAppDefRec expectedLoaded = saved;
    // The delimiters are not written to the file, so loading gives the default and not the "x" of
    // the saved record.
    expectedLoaded.WordDelimiters = DefaultWordDelimiters();
    expectedLoaded.KeepCaseDefault = false;
    EXPECT_EQ(loaded, expectedLoaded);
    EXPECT_TRUE(messages.Silent());
}

TEST_F(AppSettingsTest, StoredFormsAreIntegersAndEightByteDates) {
    TAppDefRec r = UnusualRecord();
    // 2^32 + 5 is 4294967301; its low half is 5, the text expected below.
    r.MaxFileSize = (int64_t{1} << 32) + 5;  // only the low 32 bits are kept
    RecordingMessages messages;
    ASSERT_TRUE(SaveSettings(r, messages));

    // Opens the file directly, without LoadSettings, so a mistake made alike in saving and loading
    // cannot cancel itself out.
    QSettings raw(QString::fromStdString(IniFile()), QSettings::IniFormat);
    EXPECT_EQ(raw.value("CaseSensChk").toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value("SubDirs").toString(), QStringLiteral("0"));
    EXPECT_EQ(raw.value("MinFileSize").toString(), QStringLiteral("-1"));
    EXPECT_EQ(raw.value("MaxFileSize").toString(), QStringLiteral("5"));
    EXPECT_EQ(raw.value("IncFilePtr").toString(), QStringLiteral("*.txt;*.htm"));
    const QVariant date = raw.value("MinDate");
    ASSERT_EQ(date.metaType().id(), QMetaType::QByteArray);
    // Must hold before the next step, which reads eight bytes from the array.
    ASSERT_EQ(date.toByteArray().size(), 8);
    // The bytes are the little-endian image of a double. They are first turned into an integer in
    // host order, so the check works on either byte order, and memcpy then reinterprets the bits
    // without breaking aliasing rules.
    const uint64_t bits = qFromLittleEndian<uint64_t>(date.toByteArray().constData());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    EXPECT_EQ(value, 39000.25);
    EXPECT_FALSE(raw.contains("WordDelimiters"));
    EXPECT_FALSE(raw.contains("KeepCaseDefault"));
}

TEST_F(AppSettingsTest, FailedSaveChangesNothingAndSaysSo) {
    // A plain file where the settings folder should be: the settings cannot be written.
    dir_.Write("Halvorn", "not a folder");
    AppDef() = DefaultAppDefRec();
    RecordingMessages messages;
    EXPECT_FALSE(SaveSettings(UnusualRecord(), messages));
    // A failed write must leave the global record as it was, so the running program does not use
    // values that were not stored.
    EXPECT_EQ(AppDef(), DefaultAppDefRec());
    ASSERT_EQ(messages.errors.size(), 1u);
    // The message has to name the file that could not be written.
    EXPECT_NE(messages.errors[0].find("Plurevo.ini"), std::string::npos) << messages.errors[0];
}

TEST_F(AppSettingsTest, UnreadableSettingsKeepTheDefaults) {
    // A folder in place of the settings file cannot be read.
    std::filesystem::create_directories(IniFile());
    RecordingMessages messages;
    // Starts from non-default values, so the comparison shows that loading resets the record even
    // when nothing can be read.
    TAppDefRec r = UnusualRecord();
    LoadSettings(r, messages);
    EXPECT_EQ(r, DefaultAppDefRec());
    // One message covers the whole unreadable file, not one for each value.
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0], kReadError);
}
