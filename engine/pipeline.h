// The engine's entry, RepairSql, what it answers, and the stages that
// belong to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "repair_work.h"

namespace morwick {

// How a repair ended.
enum class RepairStatus : std::uint8_t {
  kRepaired,      // the statement was repaired and every value it asked for went in
  kNothingToFix,  // the text was too short to be a call: it comes back as it was
  kValueMissing,  // a placeholder had no value: its stop message was answered Ignore
  kValuesHidden,  // the log or the capture does not show some values: those it shows went in
};

// What a repair answers.
struct RepairOutcome {
  RepairStatus status = RepairStatus::kRepaired;
  // The result, ClipOut's text: valid until the record takes another text.
  std::string_view text;
  // Every message the host was given, stop messages included, in order.
  std::vector<std::string> messages;
};

// Repairs ClipIn into ClipOut. Each message also goes to the host the
// moment it arises, so a stop message can still be answered Abort.
[[nodiscard]] RepairOutcome RepairSql(RepairWork& work);

// Where a statement read with its values came from.
enum class ReadFrom : std::uint8_t {
  kCall,             // a statement literal: quotes doubled; values go in when any is bound
  kLog,              // plain SQL: every placeholder is looked up
  kLogHidingValues,  // plain SQL, with nothing to put in
  kDeclaredOnly,     // plain SQL after its declaration list, with nothing to put in
};

// The road of a statement that a reader took out of a call or a log, with
// the values it bound in RepairWork::Bound: ClipOut receives `statement`,
// which is laid out and given its values.
void RepairBoundStatement(RepairWork& work, std::string_view statement, ReadFrom from);

// Steps of RepairSql.
// A text escaped as in XML (a deadlock graph's inputbuf) into `out`, when
// it holds an escape (&lt; &gt; &amp; &quot; &apos; &#13; &#x0D;) and no
// raw < or >; false, and `out` left alone, otherwise.
bool DecodeXmlEscapes(std::string_view text, std::string& out);
void ExtractStatement(RepairWork& work);
void CollapseQuotes(RepairWork& work);

// Tidies ParmText before a parser reads it: drops spaces that follow a comma
// or "=" outside quotes.
void DropSpacesAfterSeparators(RepairWork& work);
// Removes a leading declaration list (,N'@P1 int,...') from ParmText.
void DropDeclarationList(RepairWork& work);
// True when the text holds a placeholder numbered 0 (@P0, @p00, @0, ...).
bool HasPlaceholderZero(std::string_view text);

}  // namespace morwick
