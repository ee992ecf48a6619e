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
};
QuoteMarks QuoteMarksIn(std::string_view text);

// The same for the first `breaking` tokens of a list in turn, the text read
// once for all. The others are only looked for: the result has a bit set for
// each token of the list that stood anywhere in the text before any broke.
// `marks` are the text's.
std::uint32_t BreakClauses(RepairWork& work, const CaseBlindSearches& tokens, std::size_t breaking,
                           QuoteMarks marks);
void WrapLines(RepairWork& work);
// The longest run of characters that WrapLines can count in `text` before a
// line break ends it: no pass whose line limit lies above it can break.
// `marks` are the text's.
std::size_t LongestWrapRun(std::string_view text, QuoteMarks marks);
std::size_t LongestWrapRun(std::string_view text);
// False when WrapLines for `searchFor` cannot break `text` because every
// place where it may break is where an earlier pass began a line; true when
// it may break, or when telling would cost as much as the pass.
bool WrapMayBreak(std::string_view text, std::string_view searchFor);
void DropQuotedBreaks(RepairWork& work);

}  // namespace morwick
