// The engine's entry, RepairSql, with the two stages that belong to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "repair_work.h"

namespace morwick {

// Repairs ClipIn into ClipOut.
void RepairSql(RepairWork& work);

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
