// Whole repairs, and the pipeline's own steps: extraction, the choice of
// parser and the collapsing of doubled quotes.
#include <string>

#include "engine_test_support.h"

namespace morwick::test {
namespace {

// Repair, work, host and outcome all come from EngineTest. The same work and host serve every
// Repair call within a test.
class RepairTest : public EngineTest {};

TEST_F(RepairTest, CapturedCallWithPositionalValues) {
  // The statement is the literal that opens with SELECT. The declaration literal before it names
  // @P1 and @P2, and the values 5 and N'O''Brien' after it take their places. FROM, WHERE and
  // ORDER BY each start a new line, and the count line is the only debug line written.
  EXPECT_EQ(Repair("exec p @h output,N'@P1 int,@P2 nvarchar(20)',N'SELECT a.id, a.name FROM customer a WHERE a.id = "
                   "@P1 AND a.name = @P2 ORDER BY a.name',5,N'O''Brien'\r\n"),
            "SELECT a.id, a.name\nFROM customer a\nWHERE a.id = 5 AND a.name = N'O''Brien'\nORDER BY a.name");
  EXPECT_EQ(host.debugLines, std::vector<std::string>{"KVZ-FixCnt=0\r\n"});
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.stops.empty());
}

TEST_F(RepairTest, TooShortTextIsNothingToFix) {
  // A text is too short when it has fewer than eight characters once trailing blanks are off.
  // "1234567      " counts 7, and leading blanks do count, so " SELECT" is also 7. The input comes
  // back as the output, and no debug line is written.
  for (const char* text : {"SELECT ", "1234567      ", "", " SELECT"}) {
    SCOPED_TRACE(text);
    host.messages.clear();
    EXPECT_EQ(Repair(text), Clipped(text));
    EXPECT_EQ(work->ClipOut.View(), work->ClipIn.View());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Nothing to Fix"});
  }
  EXPECT_TRUE(host.debugLines.empty());
}

TEST_F(RepairTest, WholeRepairs) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // SELECT is looked for before UPDATE, so the second literal becomes the statement. N' followed
  // by a blank opens no statement. @P#1 does not pass as a declaration, so that literal is the
  // first value and takes @P1. The statement has no @P1 for the value 5, so @Price stays. Any @P0
  // makes numbering start at 0. A break that is added is \n, even where the input has CR LF.
  const Case cases[] = {
      {"eight characters without a literal", "SELECT 1", "SELECT 1"},
      {"a long line breaks before a lower-case or",
       "SELECT a FROM t WHERE alpha_column = 1 or beta_column = 2 or gamma_column = 3 or delta_column = 4 and "
       "epsilon_column = 5 or zeta_column = 6",
       "SELECT a\nFROM t\nWHERE alpha_column = 1 or beta_column = 2\n\t or gamma_column = 3 or delta_column = 4 and "
       "epsilon_column = 5 or zeta_column = 6"},
      {"leading spaces count for the length, then go", "  SELECT", "SELECT"},
      {"a lower-case opening keeps its case", "exec x n'select a from t where b = 1'", "select a\nfrom t\nwhere b = 1"},
      {"the first keyword in order wins wherever it stands",
       "exec x N'UPDATE t SET a = 1',N'SELECT b FROM u'", "SELECT b\nFROM u"},
      {"no opening when a space follows N', so all is one literal", "exec x N' SELECT a FROM t'",
       "exec x N' SELECT a FROM t'"},
      {"a doubled quote at the very end", "N'SELECT a FROM t WHERE b = ''", "SELECT a\nFROM t\nWHERE b = '"},
      {"the closing quote as the last character", "N'SELECT a FROM t'", "SELECT a\nFROM t"},
      {"plain SQL keeps its doubled quotes", "select a from t where n = 'O''Brien'",
       "select a\nfrom t\nwhere n = 'O''Brien'"},
      {"a keyword inside a literal stays", "select a, b from t where x = 'a from b' order by a",
       "select a, b\nfrom t\nwhere x = 'a from b'\norder by a"},
      {"a literal in the statement",
       "exec sp_executesql N'SELECT Id FROM Notes WHERE Body = ''moved from archive where kept'' AND Id = @P1',N'@P1 "
       "int',8",
       "SELECT Id\nFROM Notes\nWHERE Body = 'moved from archive where kept' AND Id = 8"},
      {"spaces after commas in the parameter part",
       "exec sp_executesql N'SELECT * FROM Logs WHERE Level = @P1 AND Source = @P2', N'@P1 int, @P2 varchar(20)', 3, "
       "'web'\r\n",
       "SELECT *\nFROM Logs\nWHERE Level = 3 AND Source = 'web'"},
      {"a space after an equals sign", "exec x N'SELECT a FROM t WHERE a = @1',@1= 5", "SELECT a\nFROM t\nWHERE a = 5"},
      {"@p names with assignments are read by name",
       "exec sp_executesql N'UPDATE [Users] SET [Email] = @p0 WHERE [Id] = @p1;',N'@p0 nvarchar(256),@p1 "
       "int',@p0=N'ann@example.com',@p1=12",
       "UPDATE [Users] SET [Email] = 'ann@example.com'\nWHERE [Id] = 12;"},
      {"a declaration list before the values",
       "exec sp_executesql N'SELECT a FROM t WHERE id = @P1',N'@P1 int',5", "SELECT a\nFROM t\nWHERE id = 5"},
      {"a first declared name of letters, digits and _ only: with a # the list is a value",
       "exec x N'SELECT a FROM t WHERE id = @P1',N'@P#1 int',5", "SELECT a\nFROM t\nWHERE id = N'@P#1 int'"},
      {"a comma inside a literal of the declaration list",
       "exec x N'SELECT a FROM t WHERE id = @P1',N'@P1 varchar(8)=''a,b''',5", "SELECT a\nFROM t\nWHERE id = 5"},
      {"a declaration list of several names",
       "exec sp_executesql N'SELECT a FROM t WHERE id = @P1 AND b = @P2',n'@P1 int,@P2 decimal(10,2)',4,19.99\r\n",
       "SELECT a\nFROM t\nWHERE id = 4 AND b = 19.99"},
      {"zero-based placeholders",
       "exec sp_prepexec @p1 output,N'@P0 varchar(8000),@P1 bigint',N'select * from invoices where region = @P0 and "
       "id > @P1',N'EMEA',1000\r\nselect @p1",
       "select *\nfrom invoices\nwhere region = N'EMEA' and id > 1000"},
      {"zero-based with two digits", "exec x N'SELECT a FROM t WHERE a = @P00 OR b = @P01',N'x',7",
       "SELECT a\nFROM t\nWHERE a = N'x' OR b = 7"},
      {"a value longer than 399 characters", "exec x N'SELECT a FROM t WHERE a = @P1',N'@P1 varbinary(max)',0x" +
                                                  std::string(800, 'F') + "\r\n",
       "SELECT a\nFROM t\nWHERE a = 0x" + std::string(800, 'F')},
      {"an @ only inside a literal goes to the named reader",
       "exec x N'SELECT a FROM t WHERE m = ''x@y''',@1=5", "SELECT a\nFROM t\nWHERE m = 'x@y'"},
      {"a name beginning with P is read as positional", "exec x N'SELECT a FROM t WHERE a = @Price',5",
       "SELECT a\nFROM t\nWHERE a = @Price"},
      {"CR LF outside literals pass through", "SELECT a\r\n  FROM t WHERE b = 1\r\n",
       "SELECT a\r\n  FROM t\nWHERE b = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
    // No whole repair in this list may give a stop message or any other message.
    EXPECT_TRUE(host.stops.empty());
    EXPECT_TRUE(host.messages.empty());
  }
}

// A statement that brings its own layout keeps it, from the left margin,
// and no line ends in blanks; on every road.
TEST_F(RepairTest, AStatementThatBringsItsOwnLayoutComesOutTidy) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // Blanks shared by the lines are taken off, and leading blank lines and trailing blanks go. A
  // line that already starts with a clause word is not broken again, and a multi-line literal
  // keeps its inner lines untouched. In the line-feed case the shared indent is eight blanks, so
  // WHERE's ten keep two.
  const Case cases[] = {
      {"a first line flush after the quote: the others keep theirs, and WHERE stays",
       "exec sp_executesql N'SELECT a\n    FROM t\n    WHERE id = @P1',N'@P1 int',5",
       "SELECT a\n    FROM t\n    WHERE id = 5"},
      {"a first line with blanks after the quote", "exec sp_executesql N'  SELECT a\n  FROM t WHERE id = @P1',N'@P1 int',5",
       "SELECT a\nFROM t\nWHERE id = 5"},
      {"a statement that begins with line feeds",
       "exec sp_executesql N'\r\n        SELECT a\r\n        FROM t\r\n          WHERE id = @P1\r\n    ',N'@P1 int',5",
       "SELECT a\r\nFROM t\r\n  WHERE id = 5"},
      {"a line inside a multi-line literal stays as it is",
       "exec sp_executesql N'  SELECT ''a  \n      b'' AS c  \n  FROM t WHERE id = @P1',N'@P1 int',5",
       "SELECT 'a  \n      b' AS c\nFROM t\nWHERE id = 5"},
      {"the statement literal of the plain road", "x N'SELECT a  \n\tFROM t \n'", "SELECT a\n\tFROM t"},
      {"a blank left before a clause break goes", "SELECT a  FROM t", "SELECT a\nFROM t"},
      {"a one-line statement's leading blanks go", " \t SELECT a FROM t ", "SELECT a\nFROM t"},
      {"a plain text ending inside an unclosed literal keeps its end", "SELECT 'abc\t\n\t", "SELECT 'abc\t\n\t"},
      {"the batch's lines before the statement",
       "declare @p3 int  \r\nset @p3=5 \t\r\nexec sp_executesql N'SELECT a FROM t WHERE b = @a',N'@a int',@a=@p3",
       "declare @p3 int\nset @p3=5\nSELECT a\nFROM t\nWHERE b = @p3"},
      {"a statement after its declarations alone", "(@a int)\n      SELECT a\n      FROM t\n      WHERE b = @a  ",
       "SELECT a\nFROM t\nWHERE b = @a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
    EXPECT_TRUE(host.stops.empty());
  }
}

// The debug lines show the text as it stands once its indentation is off,
// and none for a break that blanks before it keep out.
TEST_F(RepairTest, DebugLinesShowTheTextWithoutItsIndentation) {
  const std::string item = std::string(80, 'c');
  // The four leading blanks go first, so the traced line is "SELECT " plus 80 characters plus the
  // comma: 7 + 80 + 1 = 88. The wrap puts "\n\t, " before the second item, and ", d" keeps the two
  // blanks it had beyond the shared four.
  Repair("    SELECT " + item + ", " + item + "\n      , d");
  const std::vector<std::string> lines = {"KVZ-SearchFor=\", \" ThisLen=88 Sub=SELECT " + item + ",\r\n",
                                         "KVZ-FixCnt=0\r\n"};
  EXPECT_EQ(host.debugLines, lines);
  EXPECT_EQ(Out(), "SELECT " + item + "\n\t, " + item + "\n  , d");
}

// A negative value right after a minus would start a -- comment.
TEST_F(RepairTest, ANegativeValueAfterAMinusGetsABlank) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // A blank is added only where a value starting with - directly follows a minus, giving "- -7"
  // and "5- -3". A positive value gets none, and so does a value after an existing blank or a
  // plus. The positional and log roads behave the same way.
  const Case cases[] = {
      {"a call, by name", "exec sp_executesql N'SELECT DATEADD(day, -@p0, d) FROM t',N'@p0 int',@p0=-7",
       "SELECT DATEADD(day, - -7, d)\nFROM t"},
      {"a call, two values", "exec sp_executesql N'SELECT @a-@b',N'@a int,@b int',@a=5,@b=-3", "SELECT 5- -3"},
      {"a positive value", "exec sp_executesql N'SELECT -@p0',N'@p0 int',@p0=7", "SELECT -7"},
      {"a blank already there", "exec sp_executesql N'SELECT - @p0',N'@p0 int',@p0=-7", "SELECT - -7"},
      {"a minus before another sign", "exec sp_executesql N'SELECT +@p0',N'@p0 int',@p0=-7", "SELECT +-7"},
      {"the positional road", "exec x N'SELECT -@P1, @P2',-7,-8", "SELECT - -7, -8"},
      {"a log", "Preparing: SELECT a-? FROM t\nParameters: -1(Integer)", "SELECT a- -1\nFROM t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
  }
}

// On the roads of a call, a declared statement and a log, the statement's
// SQL says what is code: only code breaks, and only a placeholder in code
// takes a value.
TEST_F(RepairTest, OnlyCodeBreaksAndTakesValuesOnTheReadersRoads) {
  // Forty "c, " make a 120-character comment, long enough to need a wrap. The break lands before
  // the --, and the list's last blank, now trailing, is dropped.
  const std::string commaList = [] {
    std::string list;
    for (int k = 0; k < 40; ++k) list += "c, ";
    return list;
  }();
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // On these roads, comments and bracketed, double-quoted and backquoted names hide placeholders
  // and clause words, and so do escape strings and dollar-quoted strings. An apostrophe inside any
  // of them opens no literal. In the PostgreSQL case [ is a subscript, so $1 inside it takes '5'.
  // A ? in a comment neither takes a value nor counts toward numbering. The plain road breaks and
  // fills in values inside comments too.
  const Case cases[] = {
      // What hides a placeholder, and a clause word.
      {"an apostrophe in a -- comment opens nothing; its line break stays",
       "exec sp_executesql N'SELECT a FROM t -- it''s the default\nWHERE m = @p0',N'@p0 int',@p0=1",
       "SELECT a\nFROM t -- it's the default\nWHERE m = 1"},
      {"a /* */ comment", "exec sp_executesql N'SELECT a /* was @p0 from */ FROM t WHERE m = @p0',N'@p0 int',@p0=1",
       "SELECT a /* was @p0 from */\nFROM t\nWHERE m = 1"},
      {"a clause word in a -- comment",
       "exec sp_executesql N'-- Get them from the page\nSELECT a FROM t',N'@p0 int',@p0=1",
       "-- Get them from the page\nSELECT a\nFROM t"},
      {"a bracketed name", "exec sp_executesql N'SELECT a AS [@p0 total] FROM t WHERE m = @p0',N'@p0 int',@p0=1",
       "SELECT a AS [@p0 total]\nFROM t\nWHERE m = 1"},
      {"an apostrophe in bracketed, double-quoted and backquoted names",
       "exec sp_executesql N'SELECT [Customer''s Name], \"O''Brien col\", `it''s` FROM t WHERE m = @p0',"
       "N'@p0 int',@p0=1",
       "SELECT [Customer's Name], \"O'Brien col\", `it's`\nFROM t\nWHERE m = 1"},
      {"a wrap break goes before a long comment, never into it",
       "exec sp_executesql N'SELECT a, b -- " + commaList + "\nFROM t WHERE m = @p0',N'@p0 int',@p0=1",
       "SELECT a\n\t, b\n\t -- " + commaList.substr(0, commaList.size() - 1) + "\nFROM t\nWHERE m = 1"},
      // What opens nothing.
      {"an apostrophe in a literal ends nothing, -- and [ in one are data",
       "exec sp_executesql N'SELECT a FROM t WHERE a = ''it''''s'' AND b = ''--'' AND c = ''[x'' AND m = @p0',"
       "N'@p0 int',@p0=1",
       "SELECT a\nFROM t\nWHERE a = 'it''s' AND b = '--' AND c = '[x' AND m = 1"},
      {"a lone minus and slash are code", "exec sp_executesql N'SELECT a-@p0/2 FROM t',N'@p0 int',@p0=4",
       "SELECT a-4/2\nFROM t"},
      // The other roads.
      {"a statement after its declarations alone", "(@p0 int)SELECT a FROM t -- it's where\nWHERE m = @p0",
       "SELECT a\nFROM t -- it's where\nWHERE m = @p0"},
      {"Hibernate's comment: its ? takes no value and no position",
       "Hibernate: /* u.name = ?1 or ? */ select u1_0.id from users u1_0 where u1_0.name=?\n"
       "binding parameter [1] as [VARCHAR] - [bob]",
       "/* u.name = ?1 or ? */ select u1_0.id\nfrom users u1_0\nwhere u1_0.name='bob'"},
      {"PostgreSQL: escape and dollar-quoted strings hide, [ is a subscript",
       "LOG:  execute <unnamed>: SELECT a[$1], $q$ $2 it's $q$ FROM t WHERE n = E'it\\'s' AND id = $2\n"
       "DETAIL:  parameters: $1 = '5', $2 = 'x'",
       "SELECT a['5'], $q$ $2 it's $q$\nFROM t\nWHERE n = E'it\\'s' AND id = 'x'"},
      {"PostgreSQL: an apostrophe in a comment",
       "LOG:  execute <unnamed>: SELECT a FROM t -- don't use the index\n\tWHERE id = $1\n"
       "DETAIL:  parameters: $1 = '5'",
       "SELECT a\nFROM t -- don't use the index\n\tWHERE id = '5'"},
      {"EF Core's TagWith comment",
       "info: Executed DbCommand (1ms) [Parameters=[@p0='1'], CommandType='Text', CommandTimeout='30']\n"
       "      -- Get the customers from the search page\n\n      SELECT a FROM t WHERE m = @p0",
       "-- Get the customers from the search page\n\nSELECT a\nFROM t\nWHERE m = '1'"},
      // The plain road keeps its older quote rule, which knows no comments.
      {"plain road: a clause word in a comment still breaks", "SELECT a /* from */ FROM [it's] WHERE b = 1",
       "SELECT a /*\nfrom */\nFROM [it's] WHERE b = 1"},
      {"plain road: a placeholder in a comment still takes its value",
       "exec x N'SELECT a /* @P1 */ FROM t -- it''s from\nWHERE a = @P1',5",
       "SELECT a /* 5 */\nFROM t -- it's from\nWHERE a = 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
  }
}

TEST_F(RepairTest, ExtractionKeepsQuotesDoubledForTheNextStep) {
  SetStatement("exec x N'SELECT ''a'' FROM t',5,N'b'");
  // Pos counts from 1 and points at the N: e, x, e, c, blank, x, blank, N is the eighth character.
  work->Pos = 8;
  ExtractStatement(*work);
  // Extraction leaves the doubled quotes for CollapseQuotes, and everything after the closing
  // quote becomes the parameter text.
  EXPECT_EQ(Out(), "SELECT ''a'' FROM t");
  EXPECT_EQ(work->ParmText.Text(), ",5,N'b'");
  CollapseQuotes(*work);
  EXPECT_EQ(Out(), "SELECT 'a' FROM t");
}

TEST_F(RepairTest, ExtractionEndsAtTheFirstQuoteNotDoubled) {
  struct Case {
    const char* name;
    std::string clip;  // the statement's N stands first
    std::string statement;
    std::string parms;
    int pos;  // where the closing quote stood in the statement, or past its end
  };
  // pos counts in the statement from 1. "SELECT a" has 8 characters, and its quote stood at 9.
  // With no closing quote, Pos still ends one past the text: 12 for the 11-character "SELECT a
  // ''".
  const Case cases[] = {
      {"a parameter part after the quote", "N'SELECT a' ,5", "SELECT a", " ,5", 9},
      {"doubled quotes, then the closing one ending the text", "N'SELECT ''a'''", "SELECT ''a''", "", 13},
      {"no closing quote after a doubled one", "N'SELECT a ''", "SELECT a ''", "", 12},
      {"no quote at all", "N'SELECT a", "SELECT a", "", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStatement(c.clip);
    SetParmText({});
    work->Pos = 1;
    ExtractStatement(*work);
    EXPECT_EQ(Out(), c.statement);
    EXPECT_EQ(work->ParmText.Text(), c.parms);
    EXPECT_EQ(work->Pos, c.pos);
  }
}

TEST_F(RepairTest, CollapseQuotesPairsFromTheRightOfEachRun) {
  // Each run of quotes is paired from the right. Three quotes give one pair plus a lone quote, so
  // two remain, and five give two pairs plus one, so three remain. TextLen follows the new length.
  const std::pair<std::string, std::string> cases[] = {
      {"a''b", "a'b"}, {"a'''b", "a''b"}, {"a''''b", "a''b"}, {"a'''''b", "a'''b"}, {"'a'", "'a'"},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    SetStatement(before);
    CollapseQuotes(*work);
    EXPECT_EQ(Out(), after);
    EXPECT_EQ(work->TextLen, static_cast<int>(after.size()));
  }
}

TEST_F(RepairTest, SpacesAfterSeparatorsOutsideQuotesGo) {
  struct Case {
    const char* name;
    std::string parms;
    std::string result;
  };
  // Only blanks after a comma or an equals sign outside quotes go. A blank before = stays, and a
  // doubled quote inside a literal does not close it.
  const Case cases[] = {
      {"after commas and equals signs", ",@P1= 5,  @P2 =x", ",@P1=5,@P2 =x"},
      {"inside a literal they stay", ",'a,  b', c", ",'a,  b',c"},
      {"a doubled quote keeps the literal open", ",'it''s,  x',  y", ",'it''s,  x',y"},
      {"one separator after another", ",  ,  x", ",,x"},
      {"at the very end", "x,   ", "x,"},
      {"nothing to drop", "a b 'c'", "a b 'c'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetParmText(c.parms);
    DropSpacesAfterSeparators(*work);
    EXPECT_EQ(work->ParmText.Text(), c.result);
  }
}

TEST_F(RepairTest, XmlEscapesAreDecodedOnlyInAnEscapedText) {
  struct Case {
    const char* text;
    bool decoded;
    std::string out;
  };
  // Decoding is done once, so &amp;lt; becomes &lt;. Numeric references may be decimal or hex, and
  // out stays untouched whenever false comes back. A raw < or > gives false, as do a text with no
  // & and the text mixing bare &, unknown names and bad references (zero, a surrogate, 1114112,
  // which is one past 0x10FFFF, an upper-case X, a missing semicolon). Yet &#xZ; inside a text
  // that is otherwise decoded stays as written.
  const Case cases[] = {
      {"a &gt;= @b", true, "a >= @b"},
      {"&lt;&amp;&quot;&apos;x", true, "<&\"'x"},
      {"&#13;&#x0D;&#x0a;&#10;", true, "\r\r\n\n"},
      {"&#233; &#x6771; &#x1F600;", true, "\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80"},
      {"&amp;lt; is decoded once", true, "&lt; is decoded once"},
      {"a & b &foo; &#; &#0; &#xD800; &#1114112; &#X0D; &gt", false, ""},
      {"&lt;a&gt; beside a raw <b>", false, ""},
      {"only a raw > &amp;", false, ""},
      {"no ampersand at all", false, ""},
      {"&#x10FFFF; &#00065;&#xZ;", true, "\xF4\x8F\xBF\xBF A&#xZ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "untouched";
    EXPECT_EQ(DecodeXmlEscapes(c.text, out), c.decoded);
    EXPECT_EQ(out, c.decoded ? c.out : "untouched");
  }
}

TEST_F(RepairTest, AnEscapedTextIsDecodedBeforeAnyReaderSeesIt) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  const Case cases[] = {
      {"a call", "exec sp_executesql N'SELECT a FROM t WHERE b &lt; @b AND c = ''&amp;''',N'@b int',@b=1",
       "SELECT a\nFROM t\nWHERE b < 1 AND c = '&'"},
      {"a raw < keeps every escape as data",
       "exec sp_executesql N'SELECT a FROM t WHERE b < @b AND c = ''&amp;''',N'@b int',@b=1",
       "SELECT a\nFROM t\nWHERE b < 1 AND c = '&amp;'"},
      {"a statement literal of another procedure", "exec x N'SELECT a FROM t WHERE a &gt; @P1',5",
       "SELECT a\nFROM t\nWHERE a > 5"},
      {"plain SQL", "SELECT a FROM t WHERE b &lt;&gt; 'x&#9;'", "SELECT a\nFROM t\nWHERE b <> 'x\t'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoding comes before every reader, and a raw < anywhere leaves &amp; as data, even inside a
    // literal.
    EXPECT_EQ(Repair(c.clip), c.result);
    // The text as read stays as it came, for the tab that shows it and for
    // putting it back.
    EXPECT_EQ(work->ClipIn.Text(), c.clip);
  }
}

TEST_F(RepairTest, PlaceholderZeroIsFoundWhereverItStands) {

  // @P0 and @p00 count in either case and wherever they stand, while @P10 does not.
  EXPECT_TRUE(HasPlaceholderZero("a = @P0"));
  EXPECT_TRUE(HasPlaceholderZero("a = @P1 AND b = @p00"));
  EXPECT_FALSE(HasPlaceholderZero("a = @P10 AND b = @P1"));
  EXPECT_FALSE(HasPlaceholderZero("no placeholder at all"));
}

TEST_F(RepairTest, PositionalAndNamedPlaceholdersTogetherAreReadPositionally) {
  // With @P1 present the text is read by position, and @name is left as written.
  EXPECT_EQ(Repair("exec x N'SELECT a FROM t WHERE a = @P1 AND b = @name',5"),
            "SELECT a\nFROM t\nWHERE a = 5 AND b = @name");
}

TEST_F(RepairTest, MissingValueShowsTheStopMessage) {
  // Only one value is given while @P3 is asked for. The placeholder stays, and the stop message
  // names 3 with the queue's Entry Not Found error.
  EXPECT_EQ(Repair("exec p N'SELECT a FROM t WHERE a = @P3',N'@P1 int',5"), "SELECT a\nFROM t\nWHERE a = @P3");
  EXPECT_EQ(host.stops, std::vector<std::string>{"Error on Get Q Pointer:3/Entry Not Found"});
}

// What a repair answers, with the smallest text that ends each way. The
// messages are those the host was given, in the order it was given them.
TEST_F(RepairTest, OutcomeTellsHowTheRepairEnded) {
  struct Case {
    const char* name;
    std::string clip;
    RepairStatus status;
    std::string text;
    std::vector<std::string> messages;
  };
  // Missing values are reported from the right, @P3 before @P2. Hidden values come from a log
  // whose value is '?' or from a capture of the declarations alone.
  const Case cases[] = {
      {"repaired", "SELECT 1", RepairStatus::kRepaired, "SELECT 1", {}},
      {"repaired with its values", "exec x N'SELECT @P1',5", RepairStatus::kRepaired, "SELECT 5", {}},
      {"too short", "SELECT ", RepairStatus::kNothingToFix, "SELECT", {"Nothing to Fix"}},
      {"values missing, told from the right",
       "exec x N'SELECT @P1, @P2, @P3',5",
       RepairStatus::kValueMissing,
       "SELECT 5, @P2, @P3",
       {"Error on Get Q Pointer:3/Entry Not Found", "Error on Get Q Pointer:2/Entry Not Found"}},
      {"a log that hides its values", "[Parameters=[@p0='?']]\nSELECT @p0", RepairStatus::kValuesHidden,
       "SELECT @p0", {"The log does not show the parameter values."}},
      {"a capture of the declarations alone", "(@P0 int)SELECT @P0", RepairStatus::kValuesHidden, "SELECT @P0",
       {"The capture does not show the parameter values."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    host.stops.clear();
    EXPECT_EQ(Repair(c.clip), c.text);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.text, work->ClipOut.Text());
    EXPECT_EQ(outcome.messages, c.messages);
    // The host was told each the moment it arose, as a stop message or not.
    const std::vector<std::string>& told = c.status == RepairStatus::kValueMissing ? host.stops : host.messages;
    EXPECT_EQ(told, c.messages);
  }
}

TEST_F(RepairTest, AnOutcomeHoldsOnlyItsOwnRepairsMessages) {
  // Each Repair starts its outcome afresh: after a missing value and after hidden values, the next
  // repair reports kRepaired with no messages.
  Repair("exec x N'SELECT @P1, @P2',5");
  EXPECT_EQ(outcome.status, RepairStatus::kValueMissing);
  Repair("SELECT 1");
  EXPECT_EQ(outcome.status, RepairStatus::kRepaired);
  EXPECT_TRUE(outcome.messages.empty());
  Repair("[Parameters=[@p0='?']]\nSELECT @p0");
  Repair("exec x N'SELECT @P1',5");
  EXPECT_EQ(outcome.status, RepairStatus::kRepaired);
  EXPECT_TRUE(outcome.messages.empty());
}

TEST_F(RepairTest, ParametersOfTheLastRepairAreNotReused) {
  // The values of this capture must not supply @P1 to the next text, which has no parameter part.
  Repair("exec x N'SELECT a FROM t WHERE a = @P1',5,6\r\n,9");
  EXPECT_EQ(Repair("SELECT x FROM t WHERE y = @P1"), "SELECT x\nFROM t\nWHERE y = @P1");
  EXPECT_TRUE(host.stops.empty());
}

TEST_F(RepairTest, ALongCaptureIsRepairedWholeAndLeavesNothingForTheNext) {
  // Far past 15000 characters: 3000 values, the later ones numbered with
  // four digits.
  std::string list;
  std::string values;
  std::string result;
  for (int n = 1; n <= 3000; ++n) {
    list += (n == 1 ? "@P" : ",@P") + std::to_string(n);
    values += "," + std::to_string(100000 + n);
    result += (n == 1 ? "" : ",") + std::to_string(100000 + n);
  }
  // The capture holds 3000 six-digit values, with placeholders of up to four digits, which puts it
  // past 40000 characters.
  const std::string clip = "exec p @h output,N'SELECT a FROM t WHERE a IN (" + list + ")'" + values + "\r\n";
  ASSERT_GT(clip.size(), 40000u);
  // The long IN list is wrapped once, before its bracket, and every placeholder gets its own
  // value.
  EXPECT_EQ(Repair(clip), "SELECT a\nFROM t\nWHERE a IN\n\t (" + result + ")");
  EXPECT_TRUE(host.stops.empty());

  EXPECT_EQ(Repair("select 1 from t"), "select 1\nfrom t");
  // After the short repair, ClipOut holds blanks beyond its 15 characters ("select 1\nfrom t")
  // over the whole length of the earlier text, so nothing of the long result remains.
  const std::string_view left = work->ClipOut.Slice(1, static_cast<int>(clip.size()));
  EXPECT_EQ(left, "select 1\nfrom t" + std::string(clip.size() - 15, ' '));
}

TEST_F(RepairTest, LongLinesAreWrappedAndTraced) {
  std::string columns;
  for (int i = 0; i < 12; ++i) columns += (i ? ", column_" : "column_") + std::to_string(i);
  // "SELECT " plus three "column_N, " and "column_3," is 7 + 30 + 9 = 46 characters, the ThisLen
  // of the one wrap. The rest after the wrap stays on one line.
  EXPECT_EQ(Repair("SELECT " + columns + " FROM t"),
            "SELECT column_0, column_1, column_2, column_3\n\t, column_4, column_5, column_6, column_7, column_8, "
            "column_9, column_10, column_11\nFROM t");
  EXPECT_EQ(host.debugLines,
            (std::vector<std::string>{"KVZ-SearchFor=\", \" ThisLen=46 Sub=SELECT column_0, column_1, column_2, column_3,\r\n",
                                      "KVZ-FixCnt=0\r\n"}));
}

// A host that reads no debug lines is written none, and the repair is the
// same as for one that reads them: on a call that only counts its dropped
// breaks, one wrapped many times, and one whose literal loses its breaks.
TEST_F(RepairTest, AHostThatWantsNoDebugLinesIsWrittenNone) {
  std::string columns;
  for (int i = 0; i < 40; ++i) columns += (i ? ", column_" : "column_") + std::to_string(i);
  const std::string clips[] = {
      "exec p @h output,N'@P1 int',N'SELECT a FROM t WHERE a = @P1',5\r\n",
      "SELECT " + columns + " FROM t WHERE x = 1 OR y = 2 AND z = 3",
      "SELECT 'line1\r\nline2' AS [my\ncol] FROM t",
  };
  for (const std::string& clip : clips) {
    SCOPED_TRACE(clip);
    // The same clip is repaired with debug lines wanted, then without. The text must match, and
    // the second run must write none.
    host.wantsDebugLines = true;
    host.debugLines.clear();
    const std::string traced = Repair(clip);
    EXPECT_FALSE(host.debugLines.empty());
    host.wantsDebugLines = false;
    host.debugLines.clear();
    EXPECT_EQ(Repair(clip), traced);
    EXPECT_TRUE(host.debugLines.empty());
  }
}

}  // namespace
}  // namespace morwick::test
