// The layout of the repaired statement: clause keywords on new lines, long
// lines wrapped, and line breaks inside literals and quoted names removed.
#pragma once

#include "repair_work.h"

namespace morwick {

void BreakClauses(RepairWork& work);
// Which quote marks a text holds. No layout pass puts one in, so a text is
// looked through for them once for all its passes.
struct QuoteMarks {
  bool single;
  bool doubled;
  bool Any() const { return single || doubled; }
};
QuoteMarks QuoteMarksIn(std::string_view text);

// The same for the first `breaking` tokens of a list in turn, the text read
// once for all. The others are only looked for: the result has a bit set for
// each token of the list that stood anywhere in the text before any broke.
// `marks` are the text's.
std::uint32_t BreakClauses(RepairWork& work, const CaseBlindSearches& tokens, std::size_t breaking,
                           QuoteMarks marks);
// Breaks ClipOut's lines before matches of SearchFor (its first
// SearchTail + 1 characters) where the run from the match to the next line
// break is at least ShortestRunToBreak characters long.
void WrapLines(RepairWork& work);
// What the wrap passes still to run can do to a text, told in one pass
// over it. `longest` is the longest run of characters WrapLines can count
// before a line break ends it: no pass whose shortest run to a break lies
// above it can break. `commaMayBreak` is false when every comma stands where an earlier
// pass began a line: then no pass whose token begins with a comma can
// break. `marks` are the text's.
struct WrapSurvey {
  std::size_t longest;
  bool commaMayBreak;
};
WrapSurvey SurveyWrap(std::string_view text, QuoteMarks marks);
void DropQuotedBreaks(RepairWork& work);

}  // namespace morwick
