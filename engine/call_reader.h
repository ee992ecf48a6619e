// Reads a captured call of sp_executesql, sp_prepexec, sp_prepare or one of
// the server cursor procedures the way the server binds it: which argument
// is the statement, which names it declares, and which value each name
// receives; and a statement shown with its declarations but no values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bound_values.h"

namespace morwick {

struct CallArgument {
  enum class Kind : std::uint8_t {
    kLiteral,   // '...', N'...' or n'...', quotes included
    kVariable,  // @name, without a following OUTPUT
    kWord,      // 5, NULL, DEFAULT, 0x0A ...
  };

  std::string_view name;  // without its @; empty for a positional argument
  Kind kind = Kind::kWord;
  std::string_view value;  // as written
};

// The arguments of the list that begins at `from` (just after a procedure's
// name), up to the first place where no argument can be read. `end`
// receives the offset just after the last argument read.
std::vector<CallArgument> ReadCallArguments(std::string_view text, std::size_t from, std::size_t* end = nullptr);

// The offset of the first of `names` (upper case) that stands in `text` at
// or after `from` as a word, letter case ignored, and which of them it is;
// npos when none does.
struct WordFound {
  std::size_t at = std::string_view::npos;
  std::size_t which = 0;
};
WordFound FindWord(std::string_view text, std::size_t from, const std::string_view* names, std::size_t count);

// The names a declaration list declares, in order: `@P1 int,@P2 decimal(18,2)`.
std::vector<std::string_view> DeclaredNames(std::string_view list);

// A line of the batch before the call that declares or sets a variable the
// call passes as a value: `declare @p3 xml`, `set @p3=convert(xml,N'...')`.
struct VariableLine {
  std::string_view variable;  // without its @
  std::string_view line;      // as written, without the line end
};

// True when `text` holds such a call whose statement is a literal: then
// `statement` is that literal's content, its quotes still doubled, and
// `values` holds the declared names and what the call binds to them. A
// variable passed as a value is bound as its own name; `lines`, when given,
// receives the batch's lines for such variables, in their order.
bool ReadCapturedCall(std::string_view text, std::string_view& statement, BoundValues& values,
                      std::vector<VariableLine>* lines = nullptr);

// One statement of a paste of several calls, in the paste's order: a call's
// statement with its own values and variable lines, or one of the batch's
// own statements (USE, SET NOCOUNT ON) as written, which gets nothing.
struct PastedStatement {
  bool fromCall = false;
  std::string_view statement;  // a call's: its literal's content, quotes still doubled
  BoundValues values;
  std::vector<VariableLine> lines;
};

// True when `text` holds more than one run of a statement by such calls (a
// trace copied event by event, with or without go between): then
// `statements` holds every one, in order, with the batch's own statements
// where they stand. go lines, the wrappers' declare, set and select @p1
// lines and calls that only release a handle or fetch from a cursor give
// nothing. Each sp_execute or sp_cursorexecute runs the preparation whose
// handle the capture shows as the one it names (set @p1=4 around the
// preparation), else the nearest before it; a preparation that something
// runs gives no statement of its own. False for a text of one call, which
// ReadCapturedCall reads.
bool ReadCallPaste(std::string_view text, std::vector<PastedStatement>& statements);

inline constexpr std::string_view kValuesNotCapturedMessage = "The capture does not show the parameter values.";

// True when `text`, blanks aside, begins with a declaration list in
// parentheses, as the plan cache and deadlock graphs show a statement:
// `(@P0 varchar(8000),@P1 int)SELECT ...`. Then `statement` is what follows
// the list; it is plain SQL, and nothing gives its names a value.
bool ReadDeclaredStatement(std::string_view text, std::string_view& statement);

}  // namespace morwick
