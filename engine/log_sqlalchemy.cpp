// SQLAlchemy's engine echo: a record with the SQL, then one with its
// parameters as Python prints them ("[generated in 0.0002s] (1, 'a')" from
// 1.4 on, the bare tuple, dict or executemany list before), each after the
// logger's name; and the "[SQL: …]" / "[parameters: …]" of its exceptions.
#include <algorithm>
#include <array>
#include <span>

#include "log_reader.h"
#include "log_values_python.h"

namespace morwick {
namespace {

using namespace logs;

// The engine's logger, 1.3 and from 1.4 on.
constexpr std::array<std::string_view, 2> kLoggers = {"sqlalchemy.engine.base.Engine", "sqlalchemy.engine.Engine"};
// What the SQLModel documentation prints in its place.
constexpr std::string_view kShortLogger = "INFO Engine ";
// The tags that open a parameter record from 1.4 on.
constexpr std::array<std::string_view, 6> kCacheTags = {"[generated in ", "[cached since ", "[no key ",
                                                        "[raw sql]",      "[dialect ",      "[insertmanyvalues"};
constexpr std::string_view kHiddenParameters = "[SQL parameters hidden";

bool StartsWith(std::string_view text, std::string_view what) { return text.substr(0, what.size()) == what; }

bool IsCacheTag(std::string_view message) {
  for (std::string_view tag : kCacheTags) {
    if (StartsWith(message, tag)) return true;
  }
  return false;
}

bool HoldsCacheTag(std::string_view text) {
  for (std::string_view tag : kCacheTags) {
    if (text.find(tag) != kNone) return true;
  }
  return false;
}

// The engine's own records of a transaction, which run nothing of the
// application's.
bool IsTransactionRecord(std::string_view message) {
  return StartsWith(message, "BEGIN (implicit") || message == "COMMIT" || message == "ROLLBACK";
}

struct Parameters {
  bool is = false;      // the message is a parameter record
  bool shown = true;    // it shows the values (hide_parameters hides them)
  pyrepr::Value value;  // what it shows
};

// A parameter record: a cache tag and a repr, or (before 1.4) a repr alone
// on its line.
Parameters ReadParameters(std::string_view message) {
  Parameters p;
  if (StartsWith(message, kHiddenParameters)) {
    p.is = true;
    p.shown = false;
    return p;
  }
  std::size_t from = 0;
  const bool tagged = IsCacheTag(message);
  if (tagged) from = message.find(']') + 1;
  // Most records are SQL, which no repr reading need be tried on.
  if (!tagged && (message.empty() || (message[0] != '(' && message[0] != '{' && message[0] != '['))) return p;
  const std::size_t end = pyrepr::Read(message, from, p.value);
  if (end == pyrepr::kNone) return p;
  const pyrepr::Shape shape = p.value.shape;
  if (shape != pyrepr::Shape::kTuple && shape != pyrepr::Shape::kList && shape != pyrepr::Shape::kDict) return p;
  // Without a tag only a repr that ends its line is one: an SQL text may
  // open with a parenthesis too.
  p.is = tagged || Trim(message.substr(end, LineEnd(message, end) - end)).empty();
  return p;
}

bool IsSet(const pyrepr::Value& v) {
  return v.shape == pyrepr::Shape::kTuple || v.shape == pyrepr::Shape::kDict || v.shape == pyrepr::Shape::kList;
}

// An executemany: a list (or, before 1.4, a tuple) whose items are all
// parameter sets.
bool IsManySets(const pyrepr::Value& v) {
  if ((v.shape != pyrepr::Shape::kList && v.shape != pyrepr::Shape::kTuple) || v.items.empty()) return false;
  for (const pyrepr::Value& item : v.items) {
    if (item.shape == pyrepr::Shape::kCut) continue;
    if (item.shape != pyrepr::Shape::kDict && item.shape != pyrepr::Shape::kTuple &&
        !(v.shape == pyrepr::Shape::kList && item.shape == pyrepr::Shape::kList)) {
      return false;
    }
  }
  return true;
}

// Every execution of `statement` with what the record shows.
void AddExecutions(LogExcerpt& excerpt, std::string_view statement, const Parameters& p) {
  if (!p.shown) {
    pyrepr::AddExecution(excerpt, statement, nullptr);
    return;
  }
  if (!IsManySets(p.value)) {
    pyrepr::AddExecution(excerpt, statement, &p.value);
    return;
  }
  for (const pyrepr::Value& set : p.value.items) {
    pyrepr::AddExecution(excerpt, statement, IsSet(set) ? &set : nullptr);
  }
}

// Pairs each SQL record with the parameter record after it. Two handlers of
// one logger print each record twice: SQL, SQL, parameters, parameters.
class Pairing {
 public:
  explicit Pairing(LogExcerpt& excerpt) : excerpt_(excerpt) {}

  void Message(std::string_view message) {
    message = Trim(message);
    if (message.empty()) return;
    if (IsTransactionRecord(message)) {
      Flush();
      return;
    }
    Parameters p = ReadParameters(message);
    if (!p.is) {
      if (!pending_.empty() && pending_ != message) Flush();
      pending_ = message;
      return;
    }
    if (pending_.empty()) return;  // its SQL is not in the paste, or it was read already
    AddExecutions(excerpt_, pending_, p);
    pending_ = {};
  }

  // An SQL record without its parameters: the log does not show them.
  void Flush() {
    if (!pending_.empty()) pyrepr::AddExecution(excerpt_, pending_, nullptr);
    pending_ = {};
  }

 private:
  LogExcerpt& excerpt_;
  std::string_view pending_;
};

// Where the message of a record begins on a line that holds one of
// `marks`: after the logger's name and one blank or colon.
std::size_t MessageAt(std::string_view text, std::size_t line, std::size_t end,
                      std::span<const std::string_view> marks) {
  const std::string_view l = text.substr(line, end - line);
  for (std::string_view mark : marks) {
    const std::size_t at = l.find(mark);
    if (at == kNone) continue;
    std::size_t i = line + at + mark.size();
    if (i < end && (text[i] == ' ' || text[i] == ':') && mark.back() != ' ') ++i;
    return i;
  }
  return kNone;
}

// Records after a logger's name: a record runs to the next line that holds
// one.
bool ReadMarkedRecords(std::string_view text, std::span<const std::string_view> marks, LogExcerpt& excerpt) {
  Pairing pairing(excerpt);
  std::size_t message = kNone;
  for (std::size_t line = 0; line < text.size(); line = NextLine(text, line)) {
    const std::size_t at = MessageAt(text, line, LineEnd(text, line), marks);
    if (at == kNone) continue;
    if (message != kNone) pairing.Message(text.substr(message, line - message));
    message = at;
  }
  if (message != kNone) pairing.Message(text.substr(message));
  pairing.Flush();
  return excerpt.Count() > 0;
}

// Records printed without a logger's name: each parameter record opens
// with its cache tag, and the SQL is what stands between two of them.
bool ReadTaggedRecords(std::string_view text, LogExcerpt& excerpt) {
  Pairing pairing(excerpt);
  std::size_t sql = 0;
  for (std::size_t line = 0; line < text.size(); line = NextLine(text, line)) {
    const std::size_t end = LineEnd(text, line);
    const std::string_view body = Trim(text.substr(line, end - line));
    if (!IsCacheTag(body) && !StartsWith(body, kHiddenParameters)) continue;
    // Lines of the engine's transaction records around the SQL are no part
    // of it.
    std::string_view chunk = text.substr(sql, line - sql);
    for (;;) {
      chunk = Trim(chunk);
      const std::size_t firstEnd = LineEnd(chunk, 0);
      const std::size_t lastBegin = LineBegin(chunk, chunk.size());
      if (IsTransactionRecord(Trim(chunk.substr(0, firstEnd)))) {
        chunk.remove_prefix(firstEnd);
      } else if (lastBegin > 0 && IsTransactionRecord(Trim(chunk.substr(lastBegin)))) {
        chunk.remove_suffix(chunk.size() - lastBegin);
      } else {
        break;
      }
    }
    pairing.Message(chunk);
    const std::size_t from = static_cast<std::size_t>(body.data() - text.data());
    std::size_t after = NextLine(text, line);
    Parameters p = ReadParameters(text.substr(from));
    if (p.is) {
      // A repr a console broke over lines ends further on.
      pyrepr::Value value;
      const std::size_t tag = text.find(']', from) + 1;
      const std::size_t reprEnd = pyrepr::Read(text, tag, value);
      if (reprEnd != pyrepr::kNone && reprEnd > after) after = NextLine(text, reprEnd);
    }
    pairing.Message(text.substr(from, after - from));
    sql = after;
    line = LineBegin(text, after > 0 ? after - 1 : 0);
  }
  pairing.Flush();
  return excerpt.Count() > 0;
}

// The text of an exception: "[SQL: …]" (over lines, and holding brackets of
// its own) then "[parameters: …]", or "(Background on this error …" where
// it shows none.
bool ReadExceptionTexts(std::string_view text, LogExcerpt& excerpt) {
  constexpr std::string_view kSql = "[SQL: ";
  constexpr std::string_view kParameters = "[parameters: ";
  for (std::size_t at = text.find(kSql); at != kNone;) {
    const std::size_t begin = at + kSql.size();
    const std::size_t next = text.find(kSql, begin);
    const std::size_t bound = next == kNone ? text.size() : next;
    // Each search keeps to this exception's own text, so a paste of many
    // is read in one pass.
    const std::string_view own = text.substr(begin, bound - begin);
    const std::size_t found = own.find(kParameters);
    const bool shown = found != kNone;
    const std::size_t parameters = shown ? begin + found : kNone;
    const std::size_t limit = shown ? found : std::min(own.size(), own.find("(Background on this error"));
    const std::size_t close = own.substr(0, limit).rfind(']');
    if (close == kNone) return excerpt.Count() > 0;
    const std::string_view statement = Trim(own.substr(0, close));
    Parameters p;
    p.shown = shown;
    if (shown && pyrepr::Read(text, parameters + kParameters.size(), p.value) == pyrepr::kNone) p.shown = false;
    AddExecutions(excerpt, statement, p);
    at = next;
  }
  return excerpt.Count() > 0;
}

}  // namespace

bool ReadSqlAlchemyLog(std::string_view text, LogExcerpt& excerpt) {
  for (std::string_view logger : kLoggers) {
    if (text.find(logger) != kNone) return ReadMarkedRecords(text, kLoggers, excerpt);
  }
  if (HoldsCacheTag(text)) {
    if (text.find(kShortLogger) != kNone) {
      const std::array<std::string_view, 1> shortLogger = {kShortLogger};
      return ReadMarkedRecords(text, shortLogger, excerpt);
    }
    return ReadTaggedRecords(text, excerpt);
  }
  if (text.find("[SQL: ") != kNone) return ReadExceptionTexts(text, excerpt);
  return false;
}

}  // namespace morwick
