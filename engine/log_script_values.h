// What the Ruby, JavaScript and Go logs share in how they print a bound
// value and its statement: backslash escapes in quoted strings, the look of
// a number, and how many values a statement with positional placeholders
// asks for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bound_values.h"

namespace morwick::logs {

// Appends `body`, the inside of a quoted string, with its backslash escapes
// read (\n \t \r \0 \a \b \f \v \e \s, \xNN, \uNNNN, \u{N…}, \UNNNNNNNN; any
// other character after a backslash stands for itself). A line break that
// stands in it unescaped is one a console or an author put there, and is
// taken out when `joinBrokenLines` says so.
void AppendUnescaped(std::string_view body, std::string& out, bool joinBrokenLines);

// A decimal number as these languages print one: -12, 3.14, 1e-05, 0.1e1.
bool LooksLikeNumber(std::string_view text);

// $N where the statement holds a $1 in code, else ?: the two positional
// forms a log of these stacks prints, whatever the database.
PlaceholderForm PositionalForm(std::string_view statement);

// How many values the statement asks for in `form` (kQuestionMark: the ?
// in code; kDollarNumber: the highest $N in code).
std::size_t PlaceholdersAsked(std::string_view statement, PlaceholderForm form);

}  // namespace morwick::logs
