#include "repair_invariants.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/pipeline.h"
#include "engine/sql_lex.h"
#include "engine/trace.h"

namespace morwick::fuzz {
namespace {

constexpr std::string_view kNothingToFix = "Nothing to Fix";
constexpr std::string_view kLogHidesValues = "The log does not show the parameter values.";
constexpr std::string_view kCaptureHidesValues = "The capture does not show the parameter values.";
constexpr std::size_t kShortestRepair = 8;
constexpr std::size_t kLongestDebugLine = kTraceBufferSize - 1;

// Keyword searches run over the text followed by one space, since a token
// that ends with a space also matches at the very end of the text.
constexpr std::array<std::string_view, 5> kClauseTokens = {
    " ORDER BY ", " OUTER APPLY ", " WHERE ", " FROM ", " LEFT OUTER JOIN "};

// Words by which the readers of ORM and server logs know a text that needs
// no quote or bracket: a statement and its values printed apart, or values
// in comment lines above the statement, or a log line whose decoration
// comes off (SQLAlchemy's logger, Django's args tail, Sequelize, Prisma on
// standard output, Doctrine), a Rails duration before its statement, a
// Knex query object; p6spy's category fields and multi-line header,
// log4jdbc's loggers and timings, jdbcdslog's calls, the JDBC driver
// trace's messages and EF6's command lines and facets; Hibernate's markers
// and the server's LOG: before an executed portal, which a statement logged
// without any values is read by.
constexpr auto kLogMarkers = std::to_array<std::string_view>({
    "PREPARING:",
    "PARAMETERS:",
    "-- @",
    "SQLALCHEMY.ENGINE",
    "; ARGS=",
    "EXECUTING (",
    "EXECUTED (",
    "PRISMA:QUERY ",
    "QUERY: ",
    "EXECUTING STATEMENT: ",
    "MS)  ",
    "BINDINGS:",
    "|STATEMENT|",
    "|BATCH|",
    "| TOOK ",
    "JDBC.SQLONLY",
    "JDBC.SQLTIMING",
    "{EXECUTED IN ",
    "{FAILED AFTER ",
    "JAVA.SQL.",
    "FE=> ",
    "-- EXECUTING ",
    " (TYPE = ",
    "HIBERNATE",
    "LOG:",
});

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Blanks and line ends inside these are data, which the layout keeps.
bool HoldsData(lex::Inside inside) {
  return inside == lex::Inside::kLiteral || inside == lex::Inside::kDoubleQuotedName ||
         inside == lex::Inside::kBracketedName || inside == lex::Inside::kBackquotedName;
}

bool HoldsAnyOf(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

// A list of values after a statement as one logger prints it: ";", blanks,
// then "@p0 =", ":p0 =" or "?p0 =".
bool HoldsValuesAfterSemicolon(std::string_view upper) {
  for (std::size_t at = upper.find(';'); at != std::string_view::npos; at = upper.find(';', at + 1)) {
    std::size_t i = at + 1;
    while (i < upper.size() && IsBlank(upper[i])) ++i;
    if (i + 3 > upper.size() || (upper[i] != '@' && upper[i] != ':' && upper[i] != '?')) continue;
    if (upper.substr(i + 1, 2) != "P0") continue;
    i += 3;
    while (i < upper.size() && IsBlank(upper[i])) ++i;
    if (i < upper.size() && upper[i] == '=') return true;
  }
  return false;
}

bool HoldsLogMarker(std::string_view upper) {
  return std::any_of(kLogMarkers.begin(), kLogMarkers.end(),
                     [&](std::string_view m) { return upper.find(m) != std::string_view::npos; }) ||
         HoldsValuesAfterSemicolon(upper);
}

std::string Upper(std::string_view text) { return UpperCopy(Clipped(text)) + ' '; }

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return !IsBlank(c); });
  return out;
}

class CheckingHost : public RepairHost {
 public:
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    all.emplace_back(text);
  }
  void Stop(std::string_view text) override {  // Ignore
    stops.emplace_back(text);
    all.emplace_back(text);
  }
  bool WantsDebugLines() const override { return true; }
  void DebugOutput(std::string_view line) override {
    if (line.size() > kLongestDebugLine) {
      longDebugLine = true;
    } else if (line.substr(0, 4) != "KVZ-") {
      unmarkedDebugLine = true;
    }
    ++debugLines;
  }

  void Reset() {
    messages.clear();
    stops.clear();
    all.clear();
    debugLines = 0;
    longDebugLine = false;
    unmarkedDebugLine = false;
  }

  std::vector<std::string> messages;
  std::vector<std::string> stops;
  std::vector<std::string> all;  // both, in the order given
  int debugLines = 0;
  bool longDebugLine = false;
  bool unmarkedDebugLine = false;
};

struct Repair {
  Repair() : work(std::make_unique<RepairWork>(host)) {}

  // Returns false when the work record could not take the input whole.
  bool Run(std::string_view input) {
    host.Reset();
    (void)work->ClipIn.Store(input);
    if (work->ClipIn.Text() != Clipped(input)) return false;
    outcome = RepairSql(*work);
    return true;
  }

  std::string_view Result() const { return outcome.text; }

  CheckingHost host;
  std::unique_ptr<RepairWork> work;
  RepairOutcome outcome;
};

}  // namespace

// A text escaped as in XML is decoded before it is read; a reference
// always begins with &.
bool MayBeEscaped(std::string_view input) { return HoldsAnyOf(input, "&"); }

// A statement shown after its declarations, (@P0 int)SELECT ..., loses the
// list in front of it.
bool MayOpenWithDeclarations(std::string_view input) {
  const std::size_t first = input.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && input[first] == '(' && HoldsAnyOf(input, "@");
}

bool OnlyBreaksGoIn(std::string_view input) {
  // The openings of a statement literal and the calls of the system
  // procedures all need a single quote to take effect, so they need no
  // test of their own.
  if (HoldsAnyOf(input, "'\"[]@\r\n") || MayBeEscaped(input)) return false;
  const std::string upper = Upper(input);
  return !HoldsLogMarker(upper) &&
         std::none_of(kClauseTokens.begin(), kClauseTokens.end(),
                      [&](std::string_view t) { return upper.find(t) != std::string::npos; });
}

bool OnlyBlanksChange(std::string_view input) {
  return !HoldsAnyOf(input, "'[") && !MayBeEscaped(input) && !MayOpenWithDeclarations(input) &&
         !HoldsLogMarker(Upper(input));

}

std::string CompareWithBreaksIn(std::string_view input, std::string_view result) {
  // The input holds no line end, so its ends are all the blanks it begins
  // and ends with.
  const std::size_t first = input.find_first_not_of(" \t");
  input = first == std::string_view::npos ? std::string_view{}
                                          : input.substr(first, input.find_last_not_of(" \t") + 1 - first);
  std::size_t i = 0;
  std::size_t r = 0;
  while (r < result.size()) {
    if (result.substr(r, 2) == "\n\t") {
      r += 2;
      // Of the blanks where the pair went in, those before it are taken off
      // and those after it, which begin the token, stay.
      std::size_t blanks = i;
      while (blanks < input.size() && IsSpaceOrTab(input[blanks])) ++blanks;
      std::size_t kept = r;
      while (kept < result.size() && IsSpaceOrTab(result[kept])) ++kept;
      const std::size_t keptCount = kept - r;
      if (keptCount > blanks - i || input.substr(blanks - keptCount, keptCount) != result.substr(r, keptCount)) {
        return "the repair put blanks after a LF TAB pair at result offset " + std::to_string(r) +
               " that did not stand there";
      }
      i = blanks - keptCount;
    } else if (i < input.size() && result[r] == input[i]) {
      ++i;
      ++r;
    } else {
      return "the repair changed the text at result offset " + std::to_string(r) +
             " where it may only put LF TAB pairs in and take blanks off";
    }
  }
  if (i != input.size()) {
    return "the repair lost the text from input offset " + std::to_string(i) + " of " + std::to_string(input.size());
  }
  return {};
}

std::string FindLooseBlanks(std::string_view result) {
  if (result.empty()) return {};
  if (IsBlank(result.front())) return "the result begins with a blank or a line end";
  lex::CodeScan scan(result, lex::kCommonSql);
  for (std::size_t lf = result.find('\n'); lf != std::string_view::npos; lf = result.find('\n', lf + 1)) {
    const std::size_t end = lf > 0 && result[lf - 1] == '\r' ? lf - 1 : lf;
    if (end > 0 && IsSpaceOrTab(result[end - 1]) && !HoldsData(scan.At(end - 1))) {
      return "the line that ends at result offset " + std::to_string(end) + " ends in blanks";
    }
  }
  if (IsBlank(result.back()) && !HoldsData(scan.At(result.size() - 1))) {
    return "the result ends with a blank or a line end outside a literal";
  }
  return {};
}

std::string CompareIgnoringBlanks(std::string_view input, std::string_view result) {
  const std::string in = WithoutBlanks(input);
  const std::string out = WithoutBlanks(result);
  if (in == out) return {};
  const std::size_t at = static_cast<std::size_t>(std::mismatch(in.begin(), in.end(), out.begin(), out.end()).first - in.begin());
  return "the repair changed more than blanks: without them, input and result part at offset " +
         std::to_string(at) + " (input " + std::to_string(in.size()) + ", result " + std::to_string(out.size()) +
         " characters)";
}

std::string CheckRepair(std::string_view input) {
  Repair fresh;
  if (!fresh.Run(input)) return "the work record did not take the input whole";
  const std::string_view result = fresh.Result();
  const CheckingHost& host = fresh.host;

  const RepairOutcome& outcome = fresh.outcome;

  if (result != fresh.work->ClipOut.Text()) return "the outcome's text is not the text the repair left";
  // A stop message is given only where a value is missing. A repair whose
  // log or capture also hides values says that too, and is told as hiding
  // them; no other repair gives a message beside its stop messages.
  const bool missing = outcome.status == RepairStatus::kValueMissing;
  const bool hidden = outcome.status == RepairStatus::kValuesHidden;
  const bool saysHidden = std::any_of(host.messages.begin(), host.messages.end(), [](const std::string& m) {
    return m == kLogHidesValues || m == kCaptureHidesValues;
  });
  if (outcome.messages != host.all || (missing && (host.stops.empty() || !host.messages.empty())) ||
      (!host.stops.empty() && !missing && !hidden) || hidden != saysHidden) {
    return "the outcome does not list the messages the host was given, or its status does not match them";
  }
  if ((outcome.status == RepairStatus::kRepaired) != (host.messages.empty() && host.stops.empty())) {
    return "a repair said to be complete gave a message, or one that gave none was not said to be complete";
  }

  const bool tooShort = Clipped(input).size() < kShortestRepair;
  const auto nothingToFix = std::count(host.messages.begin(), host.messages.end(), kNothingToFix);
  if (tooShort && (outcome.status != RepairStatus::kNothingToFix || nothingToFix != 1 ||
                   host.messages.size() != 1 || result != Clipped(input))) {
    return "a text of fewer than 8 characters must come back as it was, with \"Nothing to Fix\" alone";
  }
  if (!tooShort && (nothingToFix != 0 || outcome.status == RepairStatus::kNothingToFix)) {
    return "\"Nothing to Fix\" shown for a text of 8 characters or more";
  }

  if (host.longDebugLine) return "a debug line passed 499 characters";
  if (host.unmarkedDebugLine) return "a debug line does not begin with KVZ-";

  if (!tooShort) {
    if (std::string fault = FindLooseBlanks(result); !fault.empty()) return fault;
  }
  // A text too short to repair comes back exactly as it came, checked
  // above; the blanks at its ends stay with it.
  if (!tooShort && OnlyBreaksGoIn(input)) {
    if (std::string fault = CompareWithBreaksIn(input, result); !fault.empty()) return fault;
  }
  if (OnlyBlanksChange(input)) {
    if (std::string fault = CompareIgnoringBlanks(Clipped(input), result); !fault.empty()) return fault;
  }

  // The same work record, after whatever it repaired last: every repair
  // starts again from ClipIn, so nothing of the last one may show.
  static Repair reused;
  if (!reused.Run(input)) return "a used work record did not take the input whole";
  if (reused.Result() != result) return "a work record that repaired another text before gives another result";
  if (reused.host.messages != host.messages || reused.host.stops != host.stops ||
      reused.host.debugLines != host.debugLines || reused.outcome.status != outcome.status ||
      reused.outcome.messages != outcome.messages) {
    return "a work record that repaired another text before shows other messages";
  }
  return {};
}

}  // namespace morwick::fuzz
