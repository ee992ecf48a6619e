#include "pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "byte_scan.h"
#include "call_reader.h"
#include "layout.h"
#include "log_reader.h"
#include "parm_parse.h"
#include "sql_lex.h"
#include "substitute.h"
#include "substitute_names.h"
#include "utf8.h"

namespace morwick {
namespace {

constexpr std::string_view kNothingToFix = "Nothing to Fix";
constexpr int kShortestRepair = 8;

// The keywords that may open the statement literal, in the order in which
// they are looked for: the first that occurs anywhere wins.
constexpr std::array<std::string_view, 4> kOpenings = {"N'SELECT", "N'INSERT", "N'DELETE", "N'UPDATE"};

// The clause keywords, which start new lines, then words that wrap passes
// break before, sought with them.
const CaseBlindSearches kLayoutTokens{" ORDER BY ", " OUTER APPLY ", " WHERE ", " FROM ", " LEFT OUTER JOIN ",
                                      " OR", " AND"};
constexpr std::size_t kClauseTokens = 5;

struct WrapPass {
  std::string_view searchFor;
  int searchTail;
  int shortestRunToBreak;
};
constexpr std::array<WrapPass, 5> kWrapPasses = {{
    {", ", 1, 80},
    {",", 0, 80},
    {" OR ", 3, 80},
    {" AND ", 4, 80},
    {" ", 0, 120},
}};

// Narrower than a name's characters (ascii.h): no #, $ or byte from 128 on.
bool IsLetterDigitOrUnderscore(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// True when `c` occurs in `text` outside single quotes. The parameter part
// has always been read knowing literals alone: a " or a -- there is data.
bool OccursUnquoted(std::string_view text, char c) {
  lex::CodeScan scan(text, lex::kLiterals);
  for (std::size_t at = text.find(c); at != std::string_view::npos; at = text.find(c, at + 1)) {
    if (scan.InCode(at)) return true;
  }
  return false;
}

// What the SQL of a statement a reader took out is read with: a
// PostgreSQL log's own, every other the common one. The layout and the
// substitution agree on it.
lex::Constructs CodeConstructs(ReadFrom from, QuotedBy quotedBy) {
  const bool logged = from == ReadFrom::kLog || from == ReadFrom::kLogHidingValues;
  return logged && quotedBy == QuotedBy::kAnythingButPostgresCode ? lex::kPostgresSql : lex::kCommonSql;
}

// False only for a word of kLayoutTokens that `held` says the text lacks.
bool Holds(std::uint32_t held, std::string_view word) {
  for (std::size_t k = kClauseTokens; k < kLayoutTokens.Count(); ++k) {
    if (kLayoutTokens.Token(k) == word) return ((held >> k) & 1) != 0;
  }
  return true;
}

// Chooses the parser the statement's placeholders call for and readies
// ParmText for it.
void ParseParameters(RepairWork& work) {
  const std::string_view text = work.ClipOut.Text();
  const std::size_t firstAt = text.find('@');
  if (firstAt == std::string_view::npos) return;
  bool positional = false;
  for (std::size_t at = firstAt; at != std::string_view::npos && !positional; at = text.find('@', at + 1)) {
    positional = at + 1 < text.size() && UpperAscii(text[at + 1]) == 'P';
  }

  DropSpacesAfterSeparators(work);
  // Names such as @p0 look positional, but a parameter part of @p0=...
  // assignments can only be read by name.
  if (!positional || OccursUnquoted(work.ParmText.Text(), '=')) {
    ParseNamedParms(work);
    return;
  }
  DropDeclarationList(work);
  work.FirstParmNo = HasPlaceholderZero(work.ClipOut.Text()) ? 0 : 1;
  ParsePositionalParms(work);
}

// The statement's own indentation off, clause keywords on new lines, then
// long lines wrapped; the line lengths are those of the statement with its
// placeholders.
void LayOut(RepairWork& work) {
  TakeOffIndentation(work);
  // A pass whose word the text does not hold is not run: no pass puts one
  // in, as a break only puts a line break in place of a space or before a
  // comma, a space or the word. Nor is one whose every match stands where an
  // earlier pass began a line, and most statements are laid out once their
  // clauses start new lines: a pass whose shortest run to a break no line
  // reaches is not run either, which is most of the work on a call of the
  // usual size.
  const QuoteMarks marks = QuoteMarksIn(work.ClipOut.Text());
  const std::uint32_t held = BreakClauses(work, kLayoutTokens, kClauseTokens, marks);
  work.SearchFor.Store(kLayoutTokens.Token(kClauseTokens - 1));
  work.TextLen = work.ClipOut.TextLen();
  // The text is surveyed again only when a pass that changed it is followed
  // by one whose word it holds.
  WrapSurvey survey{};
  bool surveyDone = false;
  const auto surveyed = [&]() -> const WrapSurvey& {
    if (!surveyDone) survey = SurveyWrap(work.ClipOut.Slice(1, work.TextLen), marks, work.LayoutCode);
    surveyDone = true;
    return survey;
  };
  for (const WrapPass& pass : kWrapPasses) {
    work.SearchFor.Store(pass.searchFor);
    work.SearchTail = pass.searchTail;
    work.ShortestRunToBreak = pass.shortestRunToBreak;
    if (!Holds(held, Clipped(pass.searchFor)) ||
        surveyed().longest < static_cast<std::size_t>(pass.shortestRunToBreak) ||
        (pass.searchFor.front() == ',' && !surveyed().commaMayBreak)) {
      work.Pos = 0;
      continue;
    }
    const int before = work.TextLen;
    WrapLines(work);
    if (work.TextLen != before) surveyDone = false;
  }
}

// The batch's lines that give the variables which went into the statement
// their values, before it. They come once layout and substitution are done,
// so neither touches them: they run as written.
void PutVariableLinesFirst(RepairWork& work, const std::vector<VariableLine>& lines) {
  if (lines.empty()) return;
  std::vector<std::string_view> wentIn;
  work.Bound.ForEachPutIn([&](std::string_view value) {
    if (value.size() > 1 && value.front() == '@') wentIn.push_back(value.substr(1));
  });
  std::sort(wentIn.begin(), wentIn.end(), LessIgnoringCase);
  std::string& out = work.Scratch.text;
  out.clear();
  for (const VariableLine& line : lines) {
    if (std::binary_search(wentIn.begin(), wentIn.end(), line.variable, LessIgnoringCase)) {
      out.append(line.line).push_back('\n');
    }
  }
  if (out.empty()) return;
  out.append(work.ClipOut.Text());
  work.ClipOut.Store(out);
  work.TextLen = work.ClipOut.TextLen();
}

// The character that the reference at `at` (its &) stands for, and the
// reference's length; a length of 0 when none stands there.
struct Reference {
  std::size_t length = 0;
  std::uint32_t code = 0;
};

Reference ReadReference(std::string_view text, std::size_t at) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
      {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  for (const auto& [name, c] : kNamed) {
    if (text.compare(at, name.size(), name) == 0) return {name.size(), static_cast<std::uint32_t>(c)};
  }
  if (text.compare(at, 2, "&#") != 0) return {};
  std::size_t i = at + 2;
  const bool hex = i < text.size() && text[i] == 'x';
  if (hex) ++i;
  const std::size_t digits = i;
  std::uint32_t code = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    std::uint32_t digit;
    if (IsDigit(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && UpperAscii(c) >= 'A' && UpperAscii(c) <= 'F') {
      digit = static_cast<std::uint32_t>(UpperAscii(c) - 'A' + 10);
    } else {
      break;
    }
    code = code * (hex ? 16 : 10) + digit;
    if (code > 0x10FFFF) return {};
  }
  // A NUL would end the text, and a surrogate is no character: such a
  // reference stays as written.
  if (i == digits || i >= text.size() || text[i] != ';' || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {i + 1 - at, code};
}

// The roads through a repair; each answers how it ended, as far as it knows
// without the messages.
// Every execution a log showed, each repaired on its own with its own
// values. The same execution printed twice in a row (two loggers, two
// handlers of one) comes out once, unless its values are hidden.
RepairStatus RepairExecutions(RepairWork& work) {
  LogExcerpt& excerpt = work.Logged;
  StatementList& statements = work.Scratch.statements;
  statements.Clear();
  bool hidden = false;
  for (std::size_t k = 0; k < excerpt.Count(); ++k) {
    LogExecution& execution = excerpt[k];
    std::swap(work.Bound, execution.values);
    const bool nothingBound = execution.valuesHidden && work.Bound.BoundCount() == 0;
    RepairBoundStatement(work, execution.statement, nothingBound ? ReadFrom::kLogHidingValues : ReadFrom::kLog);
    // Tidy before it is joined, so that the same execution twice is told.
    TakeOffEdgeBlanks(work);
    std::swap(work.Bound, execution.values);
    hidden = hidden || execution.valuesHidden;
    // Two executions whose values the log hides look alike whatever they
    // bound, so both stay.
    if (execution.valuesHidden || !statements.IsLast(work.ClipOut.Text())) statements.Add(work.ClipOut.Text());
  }
  statements.StoreInto(work.ClipOut, work.Scratch.text);
  work.TextLen = work.ClipOut.TextLen();
  if (!hidden) return RepairStatus::kRepaired;
  work.Host.ShowMessage(kValuesHiddenMessage);
  return RepairStatus::kValuesHidden;
}

// Every statement of a paste of several calls: each call's repaired on its
// own with its own values and variable lines, the batch's own as written,
// joined as a log's executions are.
RepairStatus RepairPastedCalls(RepairWork& work, std::vector<PastedStatement>& pasted) {
  StatementList& statements = work.Scratch.statements;
  statements.Clear();
  for (PastedStatement& s : pasted) {
    if (!s.fromCall) {
      statements.Add(s.statement);
      continue;
    }
    std::swap(work.Bound, s.values);
    RepairBoundStatement(work, s.statement, ReadFrom::kCall);
    PutVariableLinesFirst(work, s.lines);
    std::swap(work.Bound, s.values);
    statements.Add(work.ClipOut.Text());
  }
  statements.StoreInto(work.ClipOut, work.Scratch.text);
  work.TextLen = work.ClipOut.TextLen();
  return RepairStatus::kRepaired;
}

RepairStatus Repair(RepairWork& work) {
  // A repair that takes no parameter part must not see the last one's.
  work.ParmText.Store({});
  if (work.ClipIn.TextLen() < kShortestRepair) {
    work.ClipOut.Store(work.ClipIn.View());
    work.TextLen = work.ClipOut.TextLen();
    work.Host.ShowMessage(kNothingToFix);
    return RepairStatus::kNothingToFix;
  }

  // A text escaped as in XML is decoded before anything reads it; ClipIn
  // keeps it as it came.
  const std::string_view input =
      DecodeXmlEscapes(work.ClipIn.Text(), work.Unescaped) ? std::string_view(work.Unescaped) : work.ClipIn.Text();

  // A call of one of the system procedures is read as the server binds it,
  // then a statement shown after its declarations alone, then a log that
  // prints a statement and its values apart; everything else goes the way
  // of the statement literal and PQ.
  std::string_view statement;
  std::vector<PastedStatement> pasted;
  if (ReadCallPaste(input, pasted)) return RepairPastedCalls(work, pasted);
  std::vector<VariableLine> lines;
  if (ReadCapturedCall(input, statement, work.Bound, &lines)) {
    RepairBoundStatement(work, statement, ReadFrom::kCall);
    PutVariableLinesFirst(work, lines);
    return RepairStatus::kRepaired;
  }
  if (ReadDeclaredStatement(input, statement)) {
    RepairBoundStatement(work, statement, ReadFrom::kDeclaredOnly);
    work.Host.ShowMessage(kValuesNotCapturedMessage);
    return RepairStatus::kValuesHidden;
  }
  if (ReadLogExcerpt(input, work.Logged)) return RepairExecutions(work);

  // Only this road starts from the whole text; the readers' roads start
  // from the statement they took out, so the text is not copied for them.
  work.ClipOut.Store(input);
  work.TextLen = work.ClipOut.TextLen();

  work.Pos = 0;
  for (std::string_view opening : kOpenings) {
    work.Pos = FirstOccurrenceIgnoringCase(work.ClipOut.Text(), opening);
    if (work.Pos != 0) break;
  }
  // Only a statement taken out of its literal has its quotes doubled; any
  // other text is plain SQL already, where '' is an escape that must stay.
  const bool extracted = work.Pos != 0;
  if (extracted) ExtractStatement(work);

  work.PQ.RemoveAll();
  work.PQ.ClearBuffer();
  ParseParameters(work);
  if (extracted) CollapseQuotes(work);
  work.LayoutCode = 0;
  LayOut(work);
  if (work.PQ.Count() > 0) SubstituteParms(work);
  DropQuotedBreaks(work);
  return RepairStatus::kRepaired;
}

}  // namespace

RepairOutcome RepairSql(RepairWork& work) {
  work.Host.StartNoting();
  RepairStatus status = Repair(work);
  // After the joining of executions and the batch's lines too; a text too
  // short to repair comes back as it was.
  if (status != RepairStatus::kNothingToFix) TakeOffEdgeBlanks(work);
  // A road that put values in cannot tell whether one was missing; the
  // stop messages answered Ignore can.
  if (status == RepairStatus::kRepaired && work.Host.StopsIgnored() > 0) status = RepairStatus::kValueMissing;
  return {status, work.ClipOut.Text(), work.Host.TakeNoted()};
}

void RepairBoundStatement(RepairWork& work, std::string_view statement, ReadFrom from) {
  work.PQ.RemoveAll();
  work.PQ.ClearBuffer();
  work.ClipOut.Store(statement);
  work.TextLen = work.ClipOut.TextLen();
  // Logged SQL is plain SQL: its doubled quotes are escapes.
  if (from == ReadFrom::kCall) CollapseQuotes(work);
  work.LayoutCode = CodeConstructs(from, work.Bound.Quoted());
  LayOut(work);
  if (from == ReadFrom::kLog || (from == ReadFrom::kCall && work.Bound.BoundCount() > 0)) SubstituteNames(work);
  DropQuotedBreaks(work);
}

void ExtractStatement(RepairWork& w) {
  const int opening = w.Pos;
  // The literal is sought from its opening quote, the character after the N.
  const std::size_t literalEnd = lex::LiteralEnd(w.ClipOut.Slice(opening + 1, w.TextLen), 0);
  w.ClipOut.Store(w.ClipOut.Slice(opening + 2, w.TextLen));
  w.TextLen = w.ClipOut.TextLen();
  if (literalEnd == lex::kNone) {
    // No closing quote: the statement runs to the end of the text.
    w.Pos = w.TextLen + 1;
    return;
  }

  // The closing quote, counted in the statement, which begins after the
  // opening one; Pos is where it stood.
  const std::string_view text = w.ClipOut.Slice(1, w.TextLen);
  const std::size_t close = literalEnd - 2;
  w.Pos = static_cast<int>(close) + 1;
  // A closing quote that ends the text leaves no parameter part.
  if (close + 1 < text.size()) w.ParmText.Store(text.substr(close + 1));
  w.ClipOut.Store(text.substr(0, close));
}

void CollapseQuotes(RepairWork& work) {
  // Pairing from the right-hand end of each run of quotes leaves a run of n
  // quotes as n/2 rounded up; building the text in one pass gives exactly
  // that without moving the tail once per removed quote, and a text without
  // a doubled quote is left alone.
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);
  std::string& out = work.Scratch.text;
  out.clear();
  std::size_t kept = 0;  // what lies before this is in `out` already
  int removed = 0;
  for (std::size_t i = text.find('\''); i != std::string_view::npos; i = text.find('\'', i)) {
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == '\'') ++run;
    if (run > 1) {
      out.append(text.substr(kept, i - kept)).append((run + 1) / 2, '\'');
      kept = i + run;
      removed += static_cast<int>(run / 2);
    }
    i += run;
  }
  work.Pos = 0;
  if (removed == 0) return;
  out.append(text.substr(kept));
  work.ClipOut.Store(out);
  work.TextLen -= removed;
}

void DropSpacesAfterSeparators(RepairWork& work) {
  const std::string_view text = work.ParmText.Text();
  // Only separators outside literals matter; the scan passes the rest at
  // once and copies only once a space has to go. Literals alone are known,
  // as in OccursUnquoted.
  static const ByteSet kSeparators{',', '='};
  lex::CodeScan scan(text, lex::kLiterals);
  std::string& out = work.Scratch.text;
  out.clear();
  std::size_t kept = 0;  // what lies before this is in `out` already
  for (std::size_t i = kSeparators.FindFirst(text, 0, text.size()); i != ByteSet::npos;
       i = kSeparators.FindFirst(text, i, text.size())) {
    if (!scan.InCode(i++)) continue;
    std::size_t spaces = i;
    while (spaces < text.size() && text[spaces] == ' ') ++spaces;
    if (spaces != i) {
      out.append(text.substr(kept, i - kept));
      kept = spaces;
      i = spaces;
    }
  }
  if (kept == 0) return;
  out.append(text.substr(kept));
  work.ParmText.Store(out);
}

void DropDeclarationList(RepairWork& work) {
  const std::string_view text = work.ParmText.Text();
  // ,N'@name type...  (the N is optional, in either case)
  std::size_t i = 0;
  if (i >= text.size() || text[i] != ',') return;
  ++i;
  if (i < text.size() && (text[i] == 'N' || text[i] == 'n')) ++i;
  if (i >= text.size() || text[i] != '\'') return;
  ++i;
  if (i >= text.size() || text[i] != '@') return;
  ++i;
  const std::size_t nameStart = i;
  // Not lex::NameEnd: the first name has always been read as letters, digits
  // and _ only, and a list such as N'@P#1 int' stays in place. Taking the
  // wider rule would drop lists that the output has always kept.
  while (i < text.size() && IsLetterDigitOrUnderscore(text[i])) ++i;
  if (i == nameStart || i >= text.size() || text[i] != ' ') return;

  // The argument runs to the next comma outside literals; the commas on
  // either side stay, so the list keeps its shape.
  lex::CodeScan scan(text, lex::kLiterals);
  std::size_t end = text.find(',', 1);
  while (end != std::string_view::npos && !scan.InCode(end)) end = text.find(',', end + 1);
  if (end == std::string_view::npos) end = text.size();
  std::string& out = work.Scratch.text;
  out.assign(1, text.front()).append(text.substr(end));
  work.ParmText.Store(out);
}

bool DecodeXmlEscapes(std::string_view text, std::string& out) {
  // Most texts hold no & at all, and are told at one look. Raw angle
  // brackets say the text is not escaped: a value of XML inside a call
  // keeps its &lt; as data.
  if (text.find('&') == std::string_view::npos || text.find('<') != std::string_view::npos ||
      text.find('>') != std::string_view::npos) {
    return false;
  }
  std::size_t kept = 0;  // what lies before this is in `out` already
  bool any = false;
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const Reference ref = ReadReference(text, at);
    if (ref.length == 0) continue;
    if (!any) out.clear();
    any = true;
    out.append(text.substr(kept, at - kept));
    AppendUtf8(out, ref.code);
    kept = at + ref.length;
    at = kept - 1;
  }
  if (any) out.append(text.substr(kept));
  return any;
}

bool HasPlaceholderZero(std::string_view text) {
  const int len = static_cast<int>(text.size());
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    const Placeholder p = ReadPlaceholder(text, static_cast<int>(at) + 1, len);
    if (p.length != 0 && p.number == 0) return true;
  }
  return false;
}

}  // namespace morwick
