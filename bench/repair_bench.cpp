// Whole repairs of captured calls, from the usual size up to several
// megabytes, each beside one plain pass over the same bytes, so that a
// change to a stage shows up as time per repair and as growth with size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/pipeline.h"

namespace {

class QuietHost : public morwick::RepairHost {
 public:
  void ShowMessage(std::string_view) override {}
  void Stop(std::string_view) override {}
  // As the apps do: every line is built, the most a repair can cost.
  bool WantsDebugLines() const override { return true; }
  void DebugOutput(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

void RunRepair(benchmark::State& state, const std::string& clip) {
  QuietHost host;
  auto work = std::make_unique<morwick::RepairWork>(host);
  (void)work->ClipIn.Store(clip);
  for (auto _ : state) {
    const morwick::RepairOutcome outcome = morwick::RepairSql(*work);
    benchmark::DoNotOptimize(outcome.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(clip.size()));
  state.SetComplexityN(static_cast<std::int64_t>(clip.size()));
}

// The least any repair must do: find the placeholders' "@" and write the
// text once. Repair time over this is the figure to watch.
void RunPlainPass(benchmark::State& state, const std::string& clip) {
  std::string copy(clip.size(), ' ');
  for (auto _ : state) {
    std::size_t ats = 0;
    for (const char* p = clip.data(), *end = p + clip.size();
         (p = static_cast<const char*>(std::memchr(p, '@', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
      ++ats;
    }
    std::memcpy(copy.data(), clip.data(), clip.size());
    benchmark::DoNotOptimize(ats);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(clip.size()));
  state.SetComplexityN(static_cast<std::int64_t>(clip.size()));
}

std::size_t TargetSize(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// A positional IN list: a placeholder every few characters, as an ORM sends
// a filter on a thousand ids.
std::string InListCapture(std::size_t size) {
  std::string head = "exec sp_executesql N'SELECT o.id, o.total FROM orders o WHERE o.customer_id IN (";
  std::string decl = ",N'";
  std::string values;
  for (int n = 1; head.size() + decl.size() + values.size() < size; ++n) {
    const std::string no = std::to_string(n);
    head.append(n == 1 ? "@P" : ",@P").append(no);
    decl.append(n == 1 ? "@P" : ",@P").append(no).append(" int");
    values.append(",").append(std::to_string(100000 + n * 7));
  }
  return head + ") ORDER BY o.id'" + decl + "'" + values + "\r\n";
}

// The same list in a call of a procedure no reader knows, so that it takes
// the road of the statement literal, the positional parser and the
// placeholder substitution.
std::string PlainCallInListCapture(std::size_t size) {
  std::string head = "exec p @h output,N'@P1 int',N'SELECT o.id, o.total FROM orders o WHERE o.customer_id IN (";
  std::string values;
  for (int n = 1; head.size() + values.size() < size; ++n) {
    head.append(n == 1 ? "@P" : ",@P").append(std::to_string(n));
    values.append(",").append(std::to_string(100000 + n * 7));
  }
  return head + ") ORDER BY o.id'" + values + "\r\n";
}

// A wide select list whose items are long enough that every comma starts a
// new line, each break with its debug line.
std::string WideSelectCapture(std::size_t size) {
  std::string sql = "exec sp_executesql N'SELECT ";
  for (int n = 1; sql.size() < size; ++n) {
    const std::string no = std::to_string(n);
    if (n != 1) sql.append(", ");
    sql.append("[t0].[customer_billing_address_line_").append(no).append("] AS [t0_customer_billing_address_line_")
        .append(no).append("_value]");
  }
  return sql + " FROM [dbo].[Customers] AS [t0] WHERE [t0].[Id] = @P1',N'@P1 int',5\r\n";
}

// Named assignments of long quoted values that hold line breaks, as a
// batched insert of documents sends them; the values' breaks are removed
// once they are in place.
std::string NamedDocumentsCapture(std::size_t size) {
  constexpr int kParms = 40;
  const std::size_t valueSize = size / kParms;
  std::string sql = "exec sp_executesql N'INSERT INTO [Notes] ([Id], [Body]) VALUES ";
  std::string decl = ",N'";
  std::string values;
  for (int n = 0; n < kParms; n += 2) {
    const std::string id = std::to_string(n);
    const std::string body = std::to_string(n + 1);
    sql.append(n ? ", (@p" : "(@p").append(id).append(", @p").append(body).append(")");
    decl.append(n ? ",@p" : "@p").append(id).append(" int,@p").append(body).append(" nvarchar(max)");
    std::string doc = "N'{\"id\": " + id + ", \"text\": \"";
    while (doc.size() < valueSize) doc.append("a line of the note, with ''quotes'' and a comma\r\n");
    doc.append("\"}'");
    values.append(",@p").append(id).append("=").append(std::to_string(1000 + n));
    values.append(",@p").append(body).append("=").append(doc);
  }
  return sql + "'" + decl + "'" + values + "\r\n";
}

// A paste of one log family: many executions, each a statement with its
// values, each repaired on its own and joined to the others.
std::string MyBatisLog(std::size_t size) {
  std::string log;
  for (int n = 1; log.size() < size; ++n) {
    log.append("==>  Preparing: UPDATE orders SET status = ?, total = ? WHERE id = ?\n==> Parameters: shipped(String), ")
        .append(std::to_string(n % 997)).append(".50(BigDecimal), ").append(std::to_string(n)).append("(Long)\n");
  }
  return log;
}

std::string PostgresLog(std::size_t size) {
  std::string log;
  for (int n = 1; log.size() < size; ++n) {
    log.append("2024-05-01 10:00:00.123 UTC [42] LOG:  execute <unnamed>: SELECT a, b FROM t WHERE id = $1 AND c = $2\n")
        .append("2024-05-01 10:00:00.123 UTC [42] DETAIL:  parameters: $1 = '").append(std::to_string(n))
        .append("', $2 = 'it''s'\n");
  }
  return log;
}

// A Rails development log: one line an execution, its values bound after
// it, each with its own.
std::string RailsLog(std::size_t size) {
  std::string log;
  for (int n = 1; log.size() < size; ++n) {
    log.append("  User Load (0.").append(std::to_string(n % 9 + 1))
        .append("ms)  SELECT \"users\".* FROM \"users\" WHERE \"users\".\"id\" = $1 LIMIT $2  [[\"id\", ")
        .append(std::to_string(n)).append("], [\"LIMIT\", 1]]\n");
  }
  return log;
}

// SQLAlchemy's echo of an executemany: one INSERT record, then every
// parameter set in one list of tuples, one statement each.
std::string SqlAlchemyExecutemany(std::size_t size) {
  std::string log =
      "2024-05-01 10:00:00,123 INFO sqlalchemy.engine.Engine INSERT INTO orders (id, status, total, note) "
      "VALUES (?, ?, ?, ?)\n2024-05-01 10:00:00,124 INFO sqlalchemy.engine.Engine [generated in 0.00021s] [";
  for (int n = 1; log.size() < size; ++n) {
    if (n != 1) log.append(", ");
    log.append("(").append(std::to_string(n)).append(", 'shipped', ").append(std::to_string(n % 997))
        .append(".5, None)");
  }
  return log + "]\n";
}

template <std::string (*Make)(std::size_t)>
void BM_Repair(benchmark::State& state) {
  RunRepair(state, Make(TargetSize(state)));
}

template <std::string (*Make)(std::size_t)>
void BM_PlainPass(benchmark::State& state) {
  RunPlainPass(state, Make(TargetSize(state)));
}

constexpr std::int64_t kSmallest = 1 << 10;
constexpr std::int64_t kLargest = 8 << 20;

#define MORWICK_SIZED_BENCHMARK(Fn, Make)                                                             \
  BENCHMARK_TEMPLATE(Fn, Make)->RangeMultiplier(2)->Range(kSmallest, kLargest)->Unit(benchmark::kMicrosecond) \
      ->Complexity(benchmark::oN)

MORWICK_SIZED_BENCHMARK(BM_Repair, InListCapture);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, InListCapture);
MORWICK_SIZED_BENCHMARK(BM_Repair, PlainCallInListCapture);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, PlainCallInListCapture);
MORWICK_SIZED_BENCHMARK(BM_Repair, WideSelectCapture);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, WideSelectCapture);
MORWICK_SIZED_BENCHMARK(BM_Repair, NamedDocumentsCapture);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, NamedDocumentsCapture);
MORWICK_SIZED_BENCHMARK(BM_Repair, MyBatisLog);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, MyBatisLog);
MORWICK_SIZED_BENCHMARK(BM_Repair, PostgresLog);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, PostgresLog);
MORWICK_SIZED_BENCHMARK(BM_Repair, RailsLog);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, RailsLog);
MORWICK_SIZED_BENCHMARK(BM_Repair, SqlAlchemyExecutemany);
MORWICK_SIZED_BENCHMARK(BM_PlainPass, SqlAlchemyExecutemany);

// Captured calls of the usual size, about 150 bytes: one as the server's
// own procedure binds it, one of a procedure no reader knows.
void BM_TypicalExecuteSql(benchmark::State& state) {
  RunRepair(state,
            "exec sp_executesql N'SELECT a.id, a.name FROM customer a WHERE a.id = @P1 AND a.name = @P2 ORDER BY "
            "a.name',N'@P1 int,@P2 nvarchar(20)',5,N'O''Brien'\r\n");
}
BENCHMARK(BM_TypicalExecuteSql);

void BM_TypicalCall(benchmark::State& state) {
  RunRepair(state,
            "exec p @h output,N'@P1 int,@P2 nvarchar(20)',N'SELECT a.id, a.name FROM customer a WHERE a.id = "
            "@P1 AND a.name = @P2 ORDER BY a.name',5,N'O''Brien'\r\n");
}
BENCHMARK(BM_TypicalCall);

// Logs of the usual size: one execution on one or two lines.
void BM_TypicalMyBatisLog(benchmark::State& state) {
  RunRepair(state,
            "==>  Preparing: SELECT a.id, a.name FROM customer a WHERE a.id = ? AND a.name = ?\n"
            "==> Parameters: 5(Integer), O'Brien(String)\n");
}
BENCHMARK(BM_TypicalMyBatisLog);

void BM_TypicalNHibernateLog(benchmark::State& state) {
  RunRepair(state,
            "NHibernate: SELECT a.id, a.name FROM customer a WHERE a.id = @p0 AND a.name = @p1;@p0 = 5 [Type: Int32 "
            "(0:0:0)], @p1 = 'O'Brien' [Type: String (4000:0:0)]\n");
}
BENCHMARK(BM_TypicalNHibernateLog);

// Logs of the newer families, of the usual size, each run by name.
void BM_TypicalLog(benchmark::State& state, const char* log) { RunRepair(state, log); }

// SQLAlchemy's echo: the statement's record, then its parameters'.
BENCHMARK_CAPTURE(BM_TypicalLog, SqlAlchemy,
                  "2024-05-01 10:00:00,123 INFO sqlalchemy.engine.Engine SELECT a.id, a.name FROM customer a WHERE "
                  "a.id = ? AND a.name = ?\n2024-05-01 10:00:00,124 INFO sqlalchemy.engine.Engine [cached since 2.5s "
                  "ago] (5, \"O'Brien\")\n");
BENCHMARK_CAPTURE(BM_TypicalLog, Rails,
                  "  User Load (0.3ms)  SELECT \"users\".* FROM \"users\" WHERE \"users\".\"id\" = $1 AND "
                  "\"users\".\"name\" = $2 LIMIT $3  [[\"id\", 5], [\"name\", \"O'Brien\"], [\"LIMIT\", 1]]\n");
BENCHMARK_CAPTURE(BM_TypicalLog, TypeOrm,
                  "query: SELECT \"a\".\"id\", \"a\".\"name\" FROM \"customer\" \"a\" WHERE \"a\".\"id\" = $1 AND "
                  "\"a\".\"name\" = $2 -- PARAMETERS: [5,\"O'Brien\"]\n");
BENCHMARK_CAPTURE(BM_TypicalLog, P6Spy,
                  "1714557600123|3|statement|connection 7|url jdbc:postgresql://localhost/db|SELECT a.id, a.name "
                  "FROM customer a WHERE a.id = ? AND a.name = ?|SELECT a.id, a.name FROM customer a WHERE a.id = 5 "
                  "AND a.name = 'O''Brien'\n");

// A long run of doubled quotes and literal line breaks.
void BM_QuotesAndBreaks(benchmark::State& state) {
  std::string sql = "exec sp_executesql N'SELECT ";
  for (int i = 0; i < 900; ++i) sql += "''a''''b\r\nc'', ";
  sql += "1 FROM t'\r\n";
  RunRepair(state, sql);
}
BENCHMARK(BM_QuotesAndBreaks);

}  // namespace

BENCHMARK_MAIN();
