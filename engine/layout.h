// The layout of the repaired statement: clause keywords on new lines, long
// lines wrapped, and line breaks inside literals and quoted names removed.
#pragma once

#include "repair_work.h"

namespace morwick {

// The indentation every line of code in ClipOut shares is taken off, and
// lines of blanks alone become empty; lines that begin inside a literal or a
// quoted name stay as they are. Run before the clause breaks, so that a
// statement that brings its own layout is laid out from the left margin.
void TakeOffIndentation(RepairWork& work);
// The last step of every repair: no line of ClipOut ends in blanks, and it
// neither begins nor ends with blanks or line ends, except where they stand
// inside a literal or a quoted name.
void TakeOffEdgeBlanks(RepairWork& work);

// A LF in place of the blank that begins each match of SearchFor, except
// where only blanks stand before it on its line.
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
// break is at least ShortestRunToBreak characters long. A match that only
// blanks stand before on its line is none.
void WrapLines(RepairWork& work);
// What the wrap passes still to run can do to a text, told in one pass
// over it. `longest` is the longest run of characters WrapLines can count
// before a line break ends it: no pass whose shortest run to a break lies
// above it can break. `commaMayBreak` is false when every comma stands where an earlier
// pass began a line: then no pass whose token begins with a comma can
// break. `marks` are the text's; `code` is RepairWork::LayoutCode.
struct WrapSurvey {
  std::size_t longest;
  bool commaMayBreak;
};
WrapSurvey SurveyWrap(std::string_view text, QuoteMarks marks, lex::Constructs code = 0);
void DropQuotedBreaks(RepairWork& work);

}  // namespace morwick
