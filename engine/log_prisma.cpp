// Prisma's query logs: the event pattern of its documentation ("Query: …",
// "Params: [1,"a"]", "Duration: 3ms"), jest-prisma's "<SQL> -- params […]",
// and "prisma:query <SQL>" on standard output, which never shows values.
#include <vector>

#include "log_placeholders.h"
#include "log_reader.h"
#include "log_values_json.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kQuery = "Query: ";
constexpr std::string_view kParams = "Params: ";
constexpr std::string_view kDuration = "Duration: ";
constexpr std::string_view kStdout = "prisma:query ";
constexpr std::string_view kInlineParams = " -- params ";

// Prisma prints strings without escaping them and dates without quotes.
constexpr jsonish::Syntax kSyntax{jsonish::Strings::kVerbatim, true};

bool Begins(std::string_view body, std::string_view mark) { return body.substr(0, mark.size()) == mark; }

class Reader {
 public:
  Reader(std::string_view text, LogExcerpt& excerpt) : text_(text), excerpt_(excerpt) {}

  bool Read() {
    for (std::size_t at = 0; at < text_.size(); at = NextLine(text_, at)) {
      const std::size_t end = LineEnd(text_, at);
      const std::string_view line = text_.substr(at, end - at);
      const std::string_view body = Trim(line);
      const std::size_t lead = body.empty() ? 0 : static_cast<std::size_t>(body.data() - line.data());
      if (Begins(body, kQuery)) {
        Close(at, kNone);
        open_ = at + lead + kQuery.size();
      } else if (Begins(body, kStdout)) {
        Close(at, kNone);
        open_ = at + lead + kStdout.size();
      } else if (Begins(body, kParams)) {
        Close(at, at + lead + kParams.size());
      } else if (Begins(body, kDuration)) {
        Close(at, kNone);
      } else if (const std::size_t mark = line.find(kInlineParams);
                 mark != kNone && open_ == kNone && line.substr(mark + kInlineParams.size(), 1) == "[") {
        Execution(line.substr(0, mark), at + mark + kInlineParams.size());
      }
    }
    Close(text_.size(), kNone);
    return excerpt_.Count() > 0;
  }

 private:
  // Ends the record being read at `end`, with its values at `values` when
  // a Params line gave them.
  void Close(std::size_t end, std::size_t values) {
    if (open_ == kNone) return;
    Execution(text_.substr(open_, end - open_), values);
    open_ = kNone;
  }

  void Execution(std::string_view sql, std::size_t values) {
    sql = Trim(sql);
    if (sql.empty()) return;
    const PlaceholderForm form = FormOf(sql);
    LogExecution& e = excerpt_.Add(form, QuotedBy::kAnythingButCode);
    e.statement.assign(sql);
    FindPlaceholders(sql, form, placeholders_);
    if (values != kNone && jsonish::Parse(text_, values, kSyntax, list_, &unclosed_) != jsonish::kNone &&
        list_.kind == jsonish::Kind::kArray) {
      const SqlDialect dialect = DialectOf(sql);
      for (std::size_t k = 0; k < list_.items.size(); ++k) {
        const std::string key = std::to_string(k + 1);
        e.values.Bind(key, LiteralFor(list_.items[k], key, placeholders_, dialect));
      }
    }
    // Fewer values than placeholders, or none at all.
    e.valuesHidden = AnyUnbound(placeholders_, e.values);
  }

  std::string_view text_;
  LogExcerpt& excerpt_;
  std::size_t open_ = kNone;  // where the SQL of the record being read begins
  std::vector<Placeholder> placeholders_;
  jsonish::Value list_;
  // Each Params list is read from the whole text, so that a value a console
  // broke across lines is joined: one that is never closed is read to the
  // end once, not once per record after it.
  jsonish::Unclosed unclosed_;
};

// The marks that are Prisma's own: a Query line with a Params or Duration
// line after it, the stdout logger's name, or jest-prisma's params.
bool HoldsMarks(std::string_view text) {
  // A text holding none of the marks anywhere is told at one look.
  if (text.find(kStdout) == kNone && text.find(kInlineParams) == kNone && text.find(kQuery) == kNone) return false;
  bool query = false;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    const std::string_view body = Trim(line);
    if (Begins(body, kStdout) || line.find(" -- params [") != kNone) return true;
    if (Begins(body, kQuery)) query = true;
    if (query && (Begins(body, "Params: [") || Begins(body, kDuration))) return true;
  }
  return false;
}

}  // namespace

bool ReadPrismaLog(std::string_view text, LogExcerpt& excerpt) {
  if (!HoldsMarks(text)) return false;
  return Reader(text, excerpt).Read();
}

}  // namespace morwick
