// The layout of the repaired statement: clause keywords on new lines, long
// lines wrapped, and line breaks inside literals and quoted names removed.
#pragma once

#include "repair_work.h"

namespace morwick {

void BreakClauses(RepairWork& work);
void WrapLines(RepairWork& work);
// The longest run of characters that WrapLines can count in `text` before a
// line break ends it: no pass whose line limit lies above it can break.
std::size_t LongestWrapRun(std::string_view text);
void DropQuotedBreaks(RepairWork& work);

}  // namespace morwick
