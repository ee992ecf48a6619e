// The layout of the repaired statement: clause keywords on new lines, long
// lines wrapped, and line breaks inside literals and quoted names removed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "repair_work.h"

namespace morwick {

void BreakClauses(RepairWork& work);
void WrapLines(RepairWork& work);
// Bit k is set when tokens[k] (upper case, at most 32 of them) may stand in
// `text` with a to z in either case; a clear bit means it stands nowhere.
// Tokens that begin with a space and a letter are sought together in one
// pass; any other is taken to stand.
std::uint32_t TokensStanding(std::string_view text, std::span<const std::string_view> tokens);
// The longest run of characters that WrapLines can count in `text` before a
// line break ends it: no pass whose line limit lies above it can break.
std::size_t LongestWrapRun(std::string_view text);
void DropQuotedBreaks(RepairWork& work);

}  // namespace morwick
