#pragma once
// The regular-expression engine of one worker: PCRE2 (16-bit library for UTF-16
// text, 8-bit for 8-bit text), JIT when available. One compiled pattern is cached
// and reused while the expression and the case flag stay the same.
// Not thread-safe: one instance per worker thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/PString.h"

struct TRegexOptions {
    bool Greedy = true;       // quantifiers greedy (off: ungreedy)
    bool MultiLine = false;   // ^ and $ at line breaks
    bool SingleLine = false;  // "." matches line breaks
    bool Extended = false;    // blanks and comments in the pattern
};

class TRegexEngine {
public:
    enum class Result { Match, NoMatch, Error };

    explicit TRegexEngine(const TRegexOptions& options = {});
    ~TRegexEngine();
    TRegexEngine(const TRegexEngine&) = delete;
    TRegexEngine& operator=(const TRegexEngine&) = delete;

    const TRegexOptions& Options() const { return options_; }

    // Compiles (or reuses) the expression. False when it is invalid; see LastError.
    bool SetExpression(PStringView pattern, bool caseInsensitive);

    // Runs the expression over subject as its whole input (nothing before it is
    // visible). On Match, position (0-based in subject) and length are set.
    Result Exec(PStringView subject, size_t& position, size_t& length);

    // As above, but a match must start at or before maxStart (0-based in subject); the
    // match itself may run past it. kNoLimit: no such bound.
    static constexpr size_t kNoLimit = static_cast<size_t>(-1);
    Result Exec(PStringView subject, size_t maxStart, size_t& position, size_t& length);

    // The engine's message for the last failure (compile error with its offset, or a
    // match limit), empty when there was none.
    const std::string& LastError() const { return lastError_; }

    // Checks an expression without keeping it: empty string when valid, else the
    // engine's message with the offset.
    static std::string Validate(PStringView pattern, bool caseInsensitive,
                                const TRegexOptions& options = {});

private:
    struct Impl;
    TRegexOptions options_;
    std::unique_ptr<Impl> impl_;
    std::string lastError_;
};

// The expressions of the UTF-16 program run over text held as bytes: PCRE2's 8-bit
// library in UTF mode with the compile options, newline convention, JIT and limits of
// TRegexEngine in that program, so that over ASCII text it finds what TRegexEngine finds
// over the same characters in UTF-16 (the expression is given as UTF-16 and compiled
// from its UTF-8). Keeps every expression it compiled, so that a run's items are each
// compiled once. Not thread-safe: one instance per worker thread.
class TByteRegexEngine {
public:
    using Result = TRegexEngine::Result;

    explicit TByteRegexEngine(const TRegexOptions& options = {});
    ~TByteRegexEngine();
    TByteRegexEngine(const TByteRegexEngine&) = delete;
    TByteRegexEngine& operator=(const TByteRegexEngine&) = delete;

    const TRegexOptions& Options() const { return options_; }

    // Compiles (or takes from those kept) the expression. False when it is invalid or
    // holds a lone surrogate; see LastError.
    bool SetExpression(PStringView pattern, bool caseInsensitive);

    // Runs the current expression over subject as its whole input, as TRegexEngine::Exec
    // does. tightLimits: the match and depth limits are halved.
    Result Exec(std::string_view subject, size_t& position, size_t& length,
                bool tightLimits = false);

    const std::string& LastError() const { return lastError_; }

private:
    struct Impl;
    TRegexOptions options_;
    std::unique_ptr<Impl> impl_;
    std::string lastError_;
};
