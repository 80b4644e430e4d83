#pragma once
// The regular-expression engine of one worker: PCRE2 (16-bit library for UTF-16
// text, 8-bit for 8-bit text), JIT when available. One compiled pattern is cached
// and reused while the expression and the case flag stay the same.
// Not thread-safe: one instance per worker thread.

#include <cstdint>
#include <memory>
#include <string>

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
