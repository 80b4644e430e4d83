/*
 * Tests one pattern item against one text through FindMatches, reducing its result to a yes or no.
 */
#include "project/CheckPairMatcher.h"

#include "engine/FindMatches.h"
#include "engine/RegexEngine.h"
#include "model/AppDefRec.h"
#include "search/RunController.h"

bool FindMatchesPairMatcher(const TWordObj& patternItem, PStringView text) {
    TRegexEngine regex(RegexOptionsOf(AppDef()));
    TFindContext context;
    // Borrowed: regex must live until FindMatches returns.
    context.Regex = &regex;
    PString subject(text);
    int32_t starterPos = 0;
    int32_t stopperPos = 0;
    return FindMatches(-1, subject, patternItem, std::string(), false, starterPos, stopperPos,
                       context) > 0;
}
