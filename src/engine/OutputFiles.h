#pragma once
// The temporary files that a run leaves for the result views: their names (run
// number, six-digit file number, five-digit item number) and the matches file, the
// matched lines of one file coloured by search item.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/FindMatches.h"
#include "engine/HeldFiles.h"
#include "model/MatchRec.h"
#include "text/PString.h"

// "sf" + run + "_" + file (6 digits) + item (5 digits) + ".tmp"; itemNo counts from 1.
std::filesystem::path MatchRecordFileName(const std::filesystem::path& tempDir, int runNo,
                                          int fileNo, int itemNo);
// "matches" + run + "_" + file (6 digits) + ".tmp"
std::filesystem::path MatchesFileName(const std::filesystem::path& tempDir, int runNo, int fileNo);
// The same two as plain strings, for the threads that name a file per job.
std::string MatchRecordFilePath(const std::filesystem::path& tempDir, int runNo, int fileNo,
                                int itemNo);
std::string MatchesFilePath(const std::filesystem::path& tempDir, int runNo, int fileNo);
// The names alone (no folder), appended to out.
void AppendMatchRecordName(std::string& out, int runNo, int fileNo, int itemNo);
void AppendMatchesName(std::string& out, int runNo, int fileNo);
void AppendConvertedTextName(std::string& out, int runNo, int fileNo);
// "prcs" + run + "_" + file (6 digits) + ".txt"
std::filesystem::path ConvertedTextFileName(const std::filesystem::path& tempDir, int runNo,
                                            int fileNo);

// The colour (red + green * 256 + blue * 65536) of highlight style 0..8; style
// (item mod 8) + 1 colours the matches of an item, 0 is plain black.
int32_t HighlightColor(int style);
inline constexpr int32_t kMatchesBackground = 16777215;  // white

// The lines of the matches file for text and its match list (the list is sorted in
// place by position, keeping the first of equal positions). Each line ends in CR LF.
std::vector<PString> BuildMatchesLines(PStringView text, std::vector<TMatchListRec>& matches);
// The same lines appended to out as one text; returns their number. lineNumbers: when
// given, line k of text (from 1) is numbered lineNumbers[k - 1] in the file (a text made
// of some of a file's lines), else k.
int AppendMatchesLines(PStringView text, std::vector<TMatchListRec>& matches, PString& out,
                       const std::vector<int64_t>* lineNumbers = nullptr);
// The same over matches already sorted by position; out null: the lines are counted
// only.
int AppendSortedMatchesLines(PStringView text, const std::vector<TMatchListRec>& matches,
                             PString* out, const std::vector<int64_t>* lineNumbers = nullptr);

// The lines of a file that hold a match, taken out of its text one after another (each
// followed by CR LF), with each one's number in the file and the matches moved into them
// (sorted by position): what the file's matches file is made from.
struct TMatchedLinesText {
    PString Lines;
    std::vector<int64_t> LineNumbers;
    std::vector<TMatchListRec> Matches;
    // The matches file's lines, appended to out; returns their number.
    int AppendTo(PString& out) const {
        return AppendSortedMatchesLines(Lines, Matches, &out, &LineNumbers);
    }
    int LineCount() const {
        return AppendSortedMatchesLines(Lines, Matches, nullptr, &LineNumbers);
    }
};
// A matches file held as those lines, its bytes made when it is first read.
std::shared_ptr<const TDeferredFile> DeferredMatchesFile(TMatchedLinesText&& lines);

// The lines of such a text, each with its CR LF.
std::vector<PString> SplitMatchesLines(PStringView all);

// The bytes of a matches file of these lines (one text, each line with its CR LF):
// UTF-16LE with a byte-order mark in uniplurevo, 8-bit text in ansiplurevo.
std::string MatchesFileBytes(PStringView units);

// Reading a run's match files: the copy held in memory (HeldRunFiles) when there is
// one, else the file on disk. itemNo 0 is the matches file, 1.. an item's match record
// file. Every reader of these files goes through them. Any thread.
bool ReadRunFile(const std::filesystem::path& tempDir, int runNo, int fileNo, int itemNo,
                 std::string& bytes);
bool RunFileExists(const std::filesystem::path& tempDir, int runNo, int fileNo, int itemNo);
std::vector<TMatchRec> ReadMatchRecords(const std::filesystem::path& tempDir, int runNo,
                                        int fileNo, int itemNo);

// The files a run may have left: matches files, converted texts and match record files
// for file numbers below FileCount and items 1..ItemCount in Folder.
struct TRunFiles {
    std::filesystem::path Folder;
    int RunNo = 0;
    int FileCount = 0;
    int ItemCount = 0;
    bool Converted = true;  // false: the run converted no document (no "prcs" names)
    // false: the run held every match file in memory (none is looked for on disk)
    bool MatchFilesOnDisk = true;
};
// Deletes them, on disk and held in memory (a name that is not there costs one failed
// call).
void DeleteRunFiles(const TRunFiles& files);
// Deletes the matches files and the match record files of items 1..itemCount of the
// file numbers fileNos of run runNo in folder, held in memory and, unless the run wrote
// none to disk (onDisk false), on disk.
void DeleteMatchFiles(const std::filesystem::path& folder, int runNo,
                      const std::vector<int32_t>& fileNos, int itemCount, bool onDisk = true);

// Writes the matches file: UTF-16LE with a byte-order mark in uniplurevo, 8-bit text in
// ansiplurevo. It is written in place (a scratch file of this process) and removed when
// the write fails, so it is either complete or absent. With no lines an existing file is
// deleted instead. Returns the
// number of lines written (0 also when writing failed).
int WriteMatchesFile(const std::filesystem::path& fileName, PStringView text,
                     std::vector<TMatchListRec>& matches);
