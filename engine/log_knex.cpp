// Knex's debug output: Node's inspect of the query object,
// "{ method: 'select', options: {}, bindings: [ 27, 0 ], sql: 'select ... limit ?' }",
// laid out on one line or one property a line, and toSQL()'s
// "[ { sql: '...', bindings: [ ... ], output: [Function: output] } ]".
#include <algorithm>
#include <string>

#include "log_reader.h"
#include "log_script_values.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

enum class JsKind : std::uint8_t {
  kString,  // '...', "..." or `...`, maybe several joined by +
  kArray,   // [ 1, 2 ]
  kObject,  // { a: 1 }
  kTag,     // what inspect writes for what it does not show: [Object], [Function: output]
  kBuffer,  // <Buffer 61 62>
  kBare,    // a number, a word, a date, "... 3 more items"
};

struct JsValue {
  JsKind kind = JsKind::kBare;
  std::size_t begin = kNone;
  std::size_t end = kNone;
};

// The two properties of a query object that Knex reads from.
struct QueryProperties {
  JsValue sql;
  JsValue bindings;
  bool hasBindings = false;
};

bool IsQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

// Node's inspect output, read as far as a query object needs.
class JsReader {
 public:
  explicit JsReader(std::string_view text) : text_(text) {}

  std::size_t Blanks(std::size_t at) const {
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    reached_ = std::max(reached_, at);
    return at;
  }

  // How far the reading has looked since the last call: a query object
  // that failed needs no second look at what it passed.
  std::size_t TakeReached() const {
    const std::size_t reached = reached_;
    reached_ = 0;
    return reached;
  }

  // The value at `at`; false when none is there.
  bool Value(std::size_t at, JsValue& out) const {
    out.begin = at;
    if (at >= text_.size()) return false;
    // Nesting deeper than any query object goes is no inspect output worth
    // reading, and must not run the stack out.
    if (depth_ > kDeepest) return false;
    const DepthGuard guard(depth_);
    const char c = text_[at];
    if (IsQuote(c)) {
      out.kind = JsKind::kString;
      out.end = StringEnd(at);
      return out.end != kNone;
    }
    if (c == '{') {
      out.kind = JsKind::kObject;
      out.end = Object(at, nullptr);
      return out.end != kNone;
    }
    if (c == '[' && at + 1 < text_.size() && IsLetter(text_[at + 1])) {
      out.kind = JsKind::kTag;
      out.end = Closing(at, ']');
      return out.end != kNone;
    }
    if (c == '[') {
      out.kind = JsKind::kArray;
      out.end = Array(at, [](const JsValue&) {});
      return out.end != kNone;
    }
    if (c == '<') {
      out.kind = JsKind::kBuffer;
      out.end = Closing(at, '>');
      return out.end != kNone;
    }
    out.kind = JsKind::kBare;
    out.end = BareEnd(at);
    return out.end > at;
  }

  // The object at `at`, its end or kNone; `query` receives its sql and
  // bindings.
  std::size_t Object(std::size_t at, QueryProperties* query) const {
    at = Blanks(at + 1);
    if (at < text_.size() && text_[at] == '}') return at + 1;
    for (;;) {
      const std::size_t keyBegin = at;
      if (at < text_.size() && IsQuote(text_[at])) {
        at = lex::BackslashQuotedEnd(text_, at);
        if (at == kNone) return kNone;
      } else {
        at = lex::NameEnd(text_, at);
        if (at == keyBegin) return kNone;
      }
      const std::string_view key = text_.substr(keyBegin, at - keyBegin);
      at = Blanks(at);
      if (at >= text_.size() || text_[at] != ':') return kNone;
      JsValue value;
      if (!Value(Blanks(at + 1), value)) return kNone;
      if (query != nullptr && key == "sql") query->sql = value;
      if (query != nullptr && key == "bindings") {
        query->bindings = value;
        query->hasBindings = true;
      }
      at = Blanks(value.end);
      if (at >= text_.size()) return kNone;
      if (text_[at] == '}') return at + 1;
      if (text_[at] != ',') return kNone;
      at = Blanks(at + 1);
    }
  }

  // The array at `at`, its end or kNone; `visit` sees each element.
  template <typename Visit>
  std::size_t Array(std::size_t at, Visit visit) const {
    at = Blanks(at + 1);
    if (at < text_.size() && text_[at] == ']') return at + 1;
    for (;;) {
      JsValue element;
      if (!Value(at, element)) return kNone;
      visit(element);
      at = Blanks(element.end);
      if (at >= text_.size()) return kNone;
      if (text_[at] == ']') return at + 1;
      if (text_[at] != ',') return kNone;
      at = Blanks(at + 1);
    }
  }

  // The text of a string value, its pieces joined and their escapes read.
  void AppendString(const JsValue& value, std::string& out, bool joinBrokenLines) const {
    for (std::size_t at = value.begin; at < value.end;) {
      const std::size_t end = lex::BackslashQuotedEnd(text_, at);
      AppendUnescaped(text_.substr(at + 1, end - at - 2), out, joinBrokenLines);
      at = Blanks(end);
      if (at < value.end) at = Blanks(at + 1);  // the + between pieces
    }
  }

  std::string_view Text(const JsValue& value) const { return text_.substr(value.begin, value.end - value.begin); }

 private:
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // Inspect breaks a long string with line breaks in it into pieces joined
  // by +.
  std::size_t StringEnd(std::size_t at) const {
    std::size_t end = lex::BackslashQuotedEnd(text_, at);
    while (end != kNone) {
      const std::size_t plus = Blanks(end);
      if (plus >= text_.size() || text_[plus] != '+') break;
      const std::size_t next = Blanks(plus + 1);
      if (next >= text_.size() || !IsQuote(text_[next])) break;
      end = lex::BackslashQuotedEnd(text_, next);
    }
    return end;
  }

  std::size_t Closing(std::size_t at, char close) const {
    const std::size_t end = text_.find(close, at + 1);
    return end == kNone ? kNone : end + 1;
  }

  // A bare value runs to the comma or bracket that ends it, or its line's
  // end; brackets inside it (Foo { a: 1 }, Symbol(x)) are its own.
  std::size_t BareEnd(std::size_t at) const {
    int depth = 0;
    std::size_t end = at;
    for (; end < text_.size(); ++end) {
      const char c = text_[end];
      if (c == '\r' || c == '\n') break;
      if (c == '{' || c == '[' || c == '(') {
        ++depth;
      } else if (c == '}' || c == ']' || c == ')') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      } else if (IsQuote(c)) {
        const std::size_t close = lex::BackslashQuotedEnd(text_, end);
        if (close == kNone) break;
        end = close - 1;
      }
    }
    while (end > at && IsBlank(text_[end - 1])) --end;
    return end;
  }

  static constexpr int kDeepest = 64;
  class DepthGuard {
   public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    int& depth_;
  };

  std::string_view text_;
  mutable int depth_ = 0;
  mutable std::size_t reached_ = 0;
};

// <Buffer 61 62 63> as its bytes; false when inspect left some out.
bool BufferBytes(std::string_view buffer, std::string& out) {
  constexpr std::string_view kOpening = "<Buffer";
  if (buffer.substr(0, kOpening.size()) != kOpening || buffer.find("more byte") != kNone) return false;
  for (std::size_t at = kOpening.size(); at + 1 < buffer.size();) {
    if (buffer[at] == ' ' || buffer[at] == '>') {
      ++at;
      continue;
    }
    const std::string_view pair = buffer.substr(at, 2);
    unsigned value = 0;
    for (char c : pair) {
      const unsigned digit = IsDigit(c) ? static_cast<unsigned>(c - '0')
                             : (c >= 'a' && c <= 'f') ? static_cast<unsigned>(c - 'a' + 10)
                                                      : 16U;
      if (digit == 16U) return false;
      value = value * 16 + digit;
    }
    out.push_back(static_cast<char>(value));
    at += 2;
  }
  return true;
}

// One binding as an SQL literal; false for what inspect did not show.
bool Literal(const JsReader& reader, const JsValue& value, SqlDialect dialect, std::string& scratch,
             std::string& literal) {
  scratch.clear();
  switch (value.kind) {
    case JsKind::kString:
      reader.AppendString(value, scratch, true);
      literal = SqlLiteral(SqlValueKind::kText, scratch, dialect);
      return true;
    case JsKind::kTag:
      return false;
    case JsKind::kBuffer:
      if (!BufferBytes(reader.Text(value), scratch)) return false;
      literal = SqlLiteral(SqlValueKind::kBytes, scratch, dialect);
      return true;
    case JsKind::kArray:
    case JsKind::kObject:
      literal = SqlLiteral(SqlValueKind::kText, reader.Text(value), dialect);
      return true;
    case JsKind::kBare:
      break;
  }
  std::string_view text = reader.Text(value);
  if (text.substr(0, 4) == "... ") return false;  // "... 3 more items"
  SqlValueKind kind = SqlValueKind::kText;
  if (text == "null" || text == "undefined") {
    kind = SqlValueKind::kNull;
  } else if (text == "true" || text == "false") {
    kind = SqlValueKind::kBoolean;
  } else if (text.size() > 1 && text.back() == 'n' && LooksLikeNumber(text.substr(0, text.size() - 1))) {
    kind = SqlValueKind::kNumber;  // a BigInt
    text.remove_suffix(1);
  } else if (LooksLikeNumber(text)) {
    kind = SqlValueKind::kNumber;
  }
  literal = SqlLiteral(kind, text, dialect);
  return true;
}

void ReadQuery(const JsReader& reader, const QueryProperties& query, LogExcerpt& excerpt) {
  std::string statement;
  reader.AppendString(query.sql, statement, false);
  const PlaceholderForm form = PositionalForm(statement);
  LogExecution& e = excerpt.Add(form, QuotedBy::kAnythingButCode);
  e.statement = std::move(statement);
  const SqlDialect dialect = DialectOf(e.statement);
  std::size_t number = 0;
  bool hidden = false;
  if (query.bindings.kind == JsKind::kArray) {
    std::string scratch;
    std::string literal;
    reader.Array(query.bindings.begin, [&](const JsValue& value) {
      ++number;
      if (Literal(reader, value, dialect, scratch, literal)) {
        e.values.Bind(std::to_string(number), literal);
      } else {
        hidden = true;
      }
    });
  }
  e.valuesHidden = hidden || number < PlaceholdersAsked(e.statement, form);
}

}  // namespace

bool ReadKnexLog(std::string_view text, LogExcerpt& excerpt) {
  if (text.find("sql:") == kNone || text.find("bindings:") == kNone) return false;
  const JsReader reader(text);
  const std::size_t before = excerpt.Count();
  for (std::size_t at = text.find('{'); at != kNone; at = text.find('{', at)) {
    reader.TakeReached();
    QueryProperties query;
    const std::size_t end = reader.Object(at, &query);
    if (end != kNone && query.sql.kind == JsKind::kString && query.sql.end != kNone && query.hasBindings) {
      ReadQuery(reader, query, excerpt);
      at = end;
    } else {
      // What the failed reading passed holds no query object of its own
      // worth a second reading; looking again from every brace in it would
      // cost the square of the text.
      at = std::max(at + 1, reader.TakeReached());
    }
  }
  return excerpt.Count() > before;
}

}  // namespace morwick
