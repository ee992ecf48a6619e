// The engine's entry, RepairSql, with the two stages that belong to it and
// the writer of debug lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "repair_work.h"

namespace morwick {

// On from program start; the stages write debug lines only while it is on.
inline bool TraceOn = true;

inline constexpr int kTraceBufferSize = 500;

// The line as it reaches the debug output: "KVZ-", the text (`text` then
// `more`) without its trailing spaces, CR LF, cut to 499 characters.
std::string TraceLine(std::string_view text, std::string_view more = {});
void Trace(RepairHost& host, std::string_view text, std::string_view more = {});

// The debug lines of a pass that writes one at each of thousands of places:
// a fixed head, a short part that names the place, a fixed tail, then the
// start of a text that stays as it is while the pass runs. A line is built
// once and after that only the place's part is written into it, as long as
// the rest of the line comes out the same.
class PlaceTrace {
 public:
  PlaceTrace(RepairHost& host, std::string_view head, std::string_view tail);

  // `more` must begin where it began at the last call and its bytes must be
  // unchanged; only its length may differ.
  void Write(std::string_view place, std::string_view more);

 private:
  RepairHost& host_;
  std::string head_;
  std::string tail_;
  std::string text_;  // head, place and tail, as the line's text
  std::string line_;
  // What the last line was built from, to tell whether it can serve again.
  const char* moreData_ = nullptr;
  std::size_t placeSize_ = 0;
  std::size_t moreUsed_ = 0;
};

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
