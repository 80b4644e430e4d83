#pragma once
// The match test of the word list check: whether a search item, used as the pattern,
// matches anywhere in a text. The check page receives it as a function so that the
// window does not depend on how matching is done.

#include <functional>

#include "model/WordObj.h"
#include "text/PString.h"

// patternItem: SearchText is the pattern; its case, whole-word and regular-expression
// flags apply; scope normal. text: the text to search in.
using TPairMatcher = std::function<bool(const TWordObj& patternItem, PStringView text)>;

// The program's matcher: the match finder with a regular-expression engine of its own
// and the settings' expression options.
bool FindMatchesPairMatcher(const TWordObj& patternItem, PStringView text);
