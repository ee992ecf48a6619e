// What every whole repair keeps, whatever bytes it is given. The fuzzer and
// the replay test judge repairs by these checks and no others.
#pragma once

#include <string>
#include <string_view>

namespace morwick::fuzz {

// Repairs `input` as the filter does (a stop message answered with Ignore)
// and returns the first property it broke, or an empty text.
std::string CheckRepair(std::string_view input);

// A text that nothing but the layout can touch: no quote, bracket, "@" or
// line break, no clause keyword and no log marker. Its repair may only put
// LF TAB pairs into it and take blanks off its ends and before the pairs.
bool OnlyBreaksGoIn(std::string_view input);
// A text with no single quote, no "[" and no log marker: no statement is
// taken out and no value put in, so its repair may change its blanks only.
bool OnlyBlanksChange(std::string_view input);

// Empty when `result` is `input` with the blanks at either end taken off and
// LF TAB pairs put in, each with the blanks just before it taken off;
// otherwise where they part.
std::string CompareWithBreaksIn(std::string_view input, std::string_view result);
// Empty when no line of a repaired text ends in blanks and the text neither
// begins nor ends with blanks or line ends, where they stand outside
// literals and quoted names; otherwise where it does.
std::string FindLooseBlanks(std::string_view result);
// Empty when the two agree once spaces, TABs, CRs and LFs are taken out.
std::string CompareIgnoringBlanks(std::string_view input, std::string_view result);

}  // namespace morwick::fuzz
