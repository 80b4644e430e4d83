#pragma once
// A look at a file's raw bytes before its text is decoded: with one pass of Vectorscan
// over the bytes (or, for one or two plain byte strings, the literal search, which needs
// no compiled database) it tells whether any search item whose match would change the
// file's outcome can match at all. A file it rules out needs no decoding and no search: its
// outcome is "no match" (no counted match, no stopping item, no candidate text).
//
// It never rules out a file the full search would select. Items it cannot look for are
// taken as "may match": texts holding "@sv", needles with a line break (the decoded text
// has CR LF for every break), case-insensitive needles with a character above ASCII,
// lone surrogates, U+FFFD, and regular expressions that hold no text every match holds
// (RegexLineLiteral, looked for as a plain string, case folded or not) and are
// case-insensitive, use a construct whose meaning differs between the decoded text and
// the bytes (".", "^", "$", negated classes, most escapes, inline options, the extended
// option) or cannot be compiled by Vectorscan. Files that start with a byte-order mark are
// always decoded. A needle is looked for in its UTF-8 and its code-page bytes (in the
// 8-bit program: its bytes), letter case folded the way the search folds it.
//
// Built once per run on the owner's thread; MayMatch may be called from any number of
// threads at once, each with its own TScratch.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileSearcher.h"
#include "engine/RegexEngine.h"

struct hs_database;
struct hs_scratch;
struct TPrefilterEntry;

class TPrefilter {
public:
    // Per-thread scan memory of one prefilter.
    class TScratch {
    public:
        TScratch() = default;
        ~TScratch();
        TScratch(const TScratch&) = delete;
        TScratch& operator=(const TScratch&) = delete;

    private:
        friend class TPrefilter;
        hs_scratch* scratch_ = nullptr;
        uint64_t prefilter_ = 0;  // the Serial of the prefilter scratch_ was made for
        std::vector<char> hits_;
    };

    // Up to this many plain byte strings are looked for with the literal search, one pass
    // each; more, or any expression, go to Vectorscan in one pass.
    static constexpr size_t kLiteralNeedles = 2;

    TPrefilter() = default;
    // candidatesMatter: the run gathers the candidates' texts, so a file in which any
    // item may match is searched (its candidates are handed on to the next file).
    // literalNeedles: see kLiteralNeedles (0: always Vectorscan).
    TPrefilter(const TFileSearcher& searcher, const TRegexOptions& regex, bool candidatesMatter,
               size_t literalNeedles = kLiteralNeedles);
    ~TPrefilter();
    TPrefilter(const TPrefilter&) = delete;
    TPrefilter& operator=(const TPrefilter&) = delete;

    // True when some file can be ruled out at all; false: MayMatch is always true.
    bool Active() const { return db_ != nullptr || !needles_.empty(); }
    // Whether item idx is looked for in the bytes.
    bool Covers(int idx) const { return covered_[static_cast<size_t>(idx)]; }

    // Whether the file of these raw bytes has to be decoded and searched. Prepares
    // scratch for this prefilter on first use.
    bool MayMatch(std::string_view raw, TScratch& scratch) const;

    // A file looked at in parts, in order (a large file read through a small buffer):
    // each part starts with the last PartOverlap() bytes of the part before, so that
    // every string looked for lies whole in some part. Only where the prefilter looks for
    // plain byte strings (TakesParts). MayMatchPart tells after each part whether the file
    // has to be decoded and searched: once true, the rest need not be looked at; false
    // after the last part, it is ruled out, as MayMatch over the whole would rule it out.
    bool TakesParts() const { return !needles_.empty(); }
    size_t PartOverlap() const { return partOverlap_; }
    void BeginParts(TScratch& scratch) const;
    bool MayMatchPart(std::string_view part, bool first, TScratch& scratch) const;

private:
    // The outcome rule of TFileSearcher::Search over what the bytes showed: true when an
    // item that may match can count, stop the run or leave candidates.
    bool Decide(const std::vector<char>& hits) const;
    // Sets up the look for entries (the covered items'): the plain strings, or a
    // Vectorscan database. False when Vectorscan cannot compile them.
    bool Build(const std::vector<TPrefilterEntry>& entries, size_t literalNeedles);

    std::vector<TWordObj> items_;
    std::vector<TSearchGroup> groups_;
    bool candidatesMatter_ = false;
    std::vector<char> covered_;   // per item
    std::vector<char> decisive_;  // per item: a hit on it alone has the file searched
    // The byte strings looked for without Vectorscan (then db_ is null).
    struct TNeedle {
        std::string Bytes;    // upper-cased when Folded
        bool Folded = false;  // ASCII letters in either case
        unsigned Id = 0;      // the item
    };
    std::vector<TNeedle> needles_;
    size_t partOverlap_ = 0;  // the longest needle's bytes, less one
    hs_database* db_ = nullptr;
    uint64_t serial_ = 0;  // tells a scratch whether it was made for this prefilter
};
