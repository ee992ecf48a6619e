// Captured calls of the system procedures read as the server binds them: the
// argument reader, the roles of each procedure, the binding of values to
// declared names, and the substitution by name.
#include <string>
#include <vector>

#include "engine/call_reader.h"
#include "engine/substitute_names.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

// An argument as "name=kind:value", with name empty for a positional one
// and kind L, V or W.
std::string Describe(const std::vector<CallArgument>& args) {
  std::string out;
  for (const CallArgument& a : args) {
    // The separator goes only between arguments, so an empty list describes as "" and matches the
    // "nothing" case.
    if (!out.empty()) out += " | ";
    // Any kind other than literal and variable prints as W.
    const char kind = a.kind == CallArgument::Kind::kLiteral ? 'L' : a.kind == CallArgument::Kind::kVariable ? 'V' : 'W';
    out.append(a.name).append("=").append(1, kind).append(":").append(a.value);
  }
  return out;
}

TEST(CallArgumentsTest, ReadsEachKindOfToken) {
  struct Case {
    const char* name;
    std::string list;
    std::string args;
  };
  // OUTPUT or OUT after a variable is no part of its value, and a named argument keeps its name
  // without the @, with blanks, tabs or line breaks allowed around the =. Reading stops at the
  // first argument it cannot read (an empty one, an unclosed literal or a bare @) and keeps those
  // before it, so " 1,,2" gives only 1. A word ends at a semicolon or where a comment begins, but
  // a lone minus stays inside it, so 5-2 is one word.
  const Case cases[] = {
      {"literals in each prefix", " N'a',n'b','c'", "=L:N'a' | =L:n'b' | =L:'c'"},
      {"a doubled quote stays inside", " N'O''Brien',1", "=L:N'O''Brien' | =W:1"},
      {"words", " 5,-1.5,NULL,DEFAULT,0x0A", "=W:5 | =W:-1.5 | =W:NULL | =W:DEFAULT | =W:0x0A"},
      {"variables with and without OUTPUT", " @p1 output,@p2 OUT,@p3", "=V:@p1 | =V:@p2 | =V:@p3"},
      {"OUTPUT only as a word", " @p1 outputs", "=V:@p1"},
      {"named arguments, blanks around =", " @a = 1,@B=N'x', @c\t=\r\n@v out", "a=W:1 | B=L:N'x' | c=V:@v"},
      {"comments between tokens", " /* x */ 1 -- y\r\n, /* unclosed", "=W:1"},
      {"arguments on lines of their own", " \r\nN'a',\r\nN'b',\r\n9,10", "=L:N'a' | =L:N'b' | =W:9 | =W:10"},
      {"an unclosed literal ends the list", " 1,N'abc", "=W:1"},
      {"an empty argument ends the list", " 1,,2", "=W:1"},
      {"an @ without a name is no value", " 1,@ ,2", "=W:1"},
      {"the list ends at what follows it", " N'a',5\r\nselect @p1", "=L:N'a' | =W:5"},
      {"a word stops at a semicolon", " 5;select 1", "=W:5"},
      {"a word stops where a line comment begins", " 'ST017',2--warehouse range", "=L:'ST017' | =W:2"},
      {"a word stops where a block comment begins", " 2/*x*/,3", "=W:2 | =W:3"},
      {"a minus sign is no comment", " -1,5-2", "=W:-1 | =W:5-2"},
      {"name characters include UTF-8 bytes", " @n\xC3\xA9=1", "n\xC3\xA9=W:1"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(ReadCallArguments(c.list, 0)), c.args);
  }
}

TEST(CallArgumentsTest, ProcedureNameMustStandAsAWord) {
  // The names are given in upper case while the texts use lower or mixed case, so the match
  // ignores letter case. at is the name's offset and which its index in names.
  const std::string_view names[] = {"SP_EXECUTESQL", "SP_PREPEXEC"};
  struct Case {
    const char* text;
    std::size_t at;
    std::size_t which;
  };
  // Brackets and a schema's dot may stand around a name, but a name character on either side
  // rejects it and the search goes on. In the third text sp_executesqlx is passed over and
  // sp_prepexec is found at 31; in the fourth, the x_ before the first name moves the match to 16.
  const Case cases[] = {
      {"exec [sys].[sp_executesql] N'x'", 12, 0},
      {"exec dbo.SP_PrepExec 1", 9, 1},
      {"exec sp_executesqlx N'x'; exec sp_prepexec", 31, 1},
      {"x_sp_executesql sp_executesql", 16, 0},
      {"sp_executesql", 0, 0},
      {"exec sp_executesql2", std::string_view::npos, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const WordFound found = FindWord(c.text, 0, names, 2);
    EXPECT_EQ(found.at, c.at);
    // which is checked only on a hit, since its value on npos is no part of the expectation.
    if (found.at != std::string_view::npos) {
      EXPECT_EQ(found.which, c.which);
    }
  }
}

TEST(CallArgumentsTest, DeclaredNames) {
  struct Case {
    const char* list;
    std::vector<std::string_view> names;
  };
  // Names come back without their @ and in order. An entry without @ and a name, such as x int or
  // @ int, is skipped. Neither the comma inside decimal(18,2) nor a stray ) yields an extra name.
  const Case cases[] = {
      {"@P1 int,@P2 nvarchar(20)", {"P1", "P2"}},
      {"@a decimal(18,2),@b int", {"a", "b"}},
      {" @a int,\r\n\t@b int", {"a", "b"}},
      {"@a int),@b int", {"a", "b"}},
      {"@a int,x int,@ int,@c int", {"a", "c"}},
      {"@__name_0 nvarchar(4000)", {"__name_0"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(DeclaredNames(c.list), c.names);
  }
}

// What a reading binds: "name=value", "name!" for a declared name nobody
// speaks of, "name~" for one whose placeholders stay silently.
struct CallCase {
  const char* name;
  std::string text;
  std::string statement;
  // Each entry is split at its first =, ! or ~, and the part before that mark is the name looked
  // up.
  std::vector<std::string> lookups;
};

void VerifyCall(const CallCase& c) {
  SCOPED_TRACE(c.name);
  BoundValues values;
  std::string_view statement;
  // The ASSERT ends this helper at once when the text is not read as a call, so no lookup runs
  // against empty values.
  ASSERT_TRUE(ReadCapturedCall(c.text, statement, values));
  EXPECT_EQ(statement, c.statement);
  for (const std::string& lookup : c.lookups) {
    const std::size_t mark = lookup.find_first_of("=!~");
    const std::string name = lookup.substr(0, mark);
    std::string_view value;
    // Each expectation is rebuilt from what Find returns and compared whole. A wrong kind
    // therefore fails as plainly as a wrong value, with both texts shown.
    switch (values.Find(name, &value)) {
      case BoundValues::Lookup::kValue:
        EXPECT_EQ(name + "=" + std::string(value), lookup);
        break;
      case BoundValues::Lookup::kMissing:
        EXPECT_EQ(name + "!", lookup);
        break;
      case BoundValues::Lookup::kStays:
        EXPECT_EQ(name + "~", lookup);
        break;
    }
  }
}

TEST(CapturedCallTest, RolesOfEachProcedure) {
  // Positions differ by procedure. sp_executesql takes the statement then the list; sp_prepexec
  // takes a handle, the list, then the statement; sp_cursorprepexec takes two handles, the list,
  // the statement and three outputs before its values. Arguments filling a procedure's own roles,
  // such as @stmt, @handle or @scrollopt, bind nothing and read as ~. A named @stmt takes the
  // statement over position 1, leaving the declared stmt unbound. sp_prepare binds the first
  // sp_execute after it: P1=0, not the 1 of the second.
  const CallCase cases[] = {
      {"sp_executesql positional", "exec sp_executesql N'S @a',N'@a int,@b int',1,2", "S @a", {"a=1", "b=2"}},
      {"sp_executesql by name", "exec sp_executesql @stmt=N'S',@params=N'@a int',@a=3", "S", {"a=3", "stmt~"}},
      {"@stmt by name wins over position 1", "sp_executesql N'S',N'@stmt int',@stmt=N'T'", "T", {"stmt!"}},
      {"sp_prepexec", "exec sp_prepexec @p1 output,N'@P0 int',N'S @P0',5\r\nselect @p1", "S @P0", {"P0=5", "p1~"}},
      {"sp_prepexec by name", "sp_prepexec @handle=@h output,@params=N'@x int',@stmt=N'S',@x=7", "S", {"x=7", "handle~"}},
      {"sp_cursorprepexec", "sp_cursorprepexec @p1 output,@p2 output,N'@P1 int,@P2 int',N'S',@p5 output,@p6 output,@p7 output,1,2",
       "S", {"P1=1", "P2=2"}},
      {"sp_cursorprepexec by name",
       "sp_cursorprepexec @prepared_handle=1,@cursor=2,@params=N'@a int',@stmt=N'S',@scrollopt=4,@ccopt=5,@rowcount=6,@a=8",
       "S", {"a=8", "scrollopt~", "rowcount~"}},
      {"sp_prepare takes its values from sp_execute",
       "exec sp_prepare @p1 output,N'@P1 int',N'S',1\r\nexec sp_execute 1,0\r\nexec sp_execute 1,1", "S", {"P1=0"}},
      {"sp_prepare's sp_execute by name",
       "sp_prepare @handle=@p1 output,@params=N'@id nvarchar(9)',@stmt=N'S'\r\nselect @p1\r\nexec sp_execute @p1,@id=N'25'",
       "S", {"id='25'"}},
      {"sp_prepare without sp_execute binds nothing", "exec sp_prepare @p1 output,N'@P1 int',N'S',1", "S", {"P1!"}},
      {"sp_execute must stand as a word after the list", "exec sp_prepare @p1 output,N'@P1 int',N'S sp_execute 1,9'", "S sp_execute 1,9",
       {"P1!"}},
      {"[sp_executesql] with a closing bracket", "exec [sys].[sp_executesql] N'S',N'@a int',4", "S", {"a=4"}},
  };
  // An sp_execute inside the statement's literal is not read as a call, so P1 in that case stays
  // without a value.
  for (const CallCase& c : cases) VerifyCall(c);
}

TEST(CapturedCallTest, StatementByTheNameStatement) {
  // @statement serves in place of @stmt for each procedure shown and, where looked up, reads as ~
  // itself. The statement keeps the line breaks and blanks its literal holds.
  const CallCase cases[] = {
      {"sp_executesql", "exec sp_executesql @statement=N'S @a',@params=N'@a int',@a=7", "S @a", {"a=7", "statement~"}},
      {"without declarations", "exec sp_executesql @statement=N'\n  SELECT 1\n  '", "\n  SELECT 1\n  ", {"statement~"}},
      {"sp_prepexec", "sp_prepexec @handle=@h output,@params=N'@x int',@statement=N'S',@x=7", "S", {"x=7"}},
      {"sp_cursoropen", "sp_cursoropen @cursor=@c output,@statement=N'S',@params=N'@x int',@x=7", "S", {"x=7"}},
  };
  for (const CallCase& c : cases) VerifyCall(c);
}

TEST(CapturedCallTest, ServerCursors) {
  // sp_cursoropen takes its statement second and its declaration list sixth, after three outputs,
  // and 'a   ' keeps its trailing blanks as a value. Without a list nothing binds, but the
  // statement still comes back, its doubled quotes as written. sp_cursorprepare binds the first
  // sp_cursorexecute after it, whose values follow five other arguments: P1=5 and P2=6, not 7 and
  // 8.
  const CallCase cases[] = {
      {"sp_cursoropen positional",
       "exec sp_cursoropen @p1 output,N'S @P1',@p3 output,@p4 output,@p5 output,N'@P1 char(10),@P2 int','a   ',6",
       "S @P1", {"P1='a   '", "P2=6", "p3~"}},
      {"sp_cursoropen by name",
       "sp_cursoropen @cursor=@c output,@stmt=N'S',@scrollopt=1,@ccopt=2,@rowcount=@r output,@params=N'@a int',@a=8,"
       "@rows=9",
       "S", {"a=8", "rows~", "scrollopt~", "cursor~"}},
      {"sp_cursoropen without declarations binds nothing",
       "exec sp_cursoropen @p1 output,N'Exec proc 07,''FA''',@p3 output,@p4 output,@p5 output", "Exec proc 07,''FA''",
       {"p3~", "p4~"}},
      {"sp_cursorprepare takes its values from sp_cursorexecute",
       "declare @p1 int\r\nexec sp_cursorprepare @p1 output,N'@P1 int,@P2 int',N'S',1,@p5 output,@p6 output\r\n"
       "exec sp_cursorexecute @p1,@p7 output,@p8 output,@p9 output,@p10 output,5,6\r\n"
       "exec sp_cursorexecute @p1,@p7 output,@p8 output,@p9 output,@p10 output,7,8",
       "S", {"P1=5", "P2=6", "p8~"}},
      {"sp_cursorexecute by name",
       "sp_cursorprepare @prepared_handle=@h output,@params=N'@a int',@stmt=N'S',@options=1,@scrollopt=2,@ccopt=3\r\n"
       "exec sp_cursorexecute @prepared_handle=@h,@cursor=@c output,@scrollopt=2,@ccopt=3,@rowcount=@r output,"
       "@rows=1,@a=4",
       "S", {"a=4", "rows~", "cursor~"}},
      {"sp_cursorprepare without sp_cursorexecute binds nothing",
       "exec sp_cursorprepare @p1 output,N'@P1 int',N'S',1,@p5 output,@p6 output", "S", {"P1!"}},
      {"sp_cursorexecute must stand as a word after the list",
       "exec sp_cursorprepare @p1 output,N'@P1 int',N'S sp_cursorexecute 1,2,3,4,5,9'",
       "S sp_cursorexecute 1,2,3,4,5,9", {"P1!"}},
  };
  for (const CallCase& c : cases) VerifyCall(c);
}

TEST(CapturedCallTest, Binding) {
  // Positional values bind the declared names in order, and values past the last name bind
  // nothing. A name bound twice keeps its first value, whatever the case of its letters, and a
  // positional value after a named one is dropped. DEFAULT uses up a position and leaves its name
  // ~. A variable binds as its own text, and a named argument binds even a name the list does not
  // declare, as x=@y shows. Only a named N'...' of ASCII loses its N; other values keep their
  // form.
  const CallCase cases[] = {
      {"in order to the declared names", "sp_executesql N'S',N'@a int,@b int,@c int',1,2", "S", {"a=1", "b=2", "c!"}},
      {"values beyond the declared names bind nothing", "sp_executesql N'S',N'@a int',1,2", "S", {"a=1"}},
      {"the first binding wins", "sp_executesql N'S',N'@a int',1,@a=2,@A=3", "S", {"a=1"}},
      {"names ignore letter case", "sp_executesql N'S',N'@Ids1 int',@ids1=5", "S", {"IDS1=5", "ids1=5"}},
      {"DEFAULT takes its turn and binds nothing; a variable binds its own name",
       "sp_executesql N'S',N'@a int,@b int,@c int',@v,DEFAULT,3,@x=@y output", "S", {"a=@v", "b~", "c=3", "x=@y"}},
      {"a positional argument after a named one is ignored", "sp_executesql N'S',N'@a int,@b int',@a=19,890", "S",
       {"a=19", "b!"}},
      {"named N'ascii' loses its N, others keep it",
       "sp_executesql N'S',N'@a int,@b int,@c int,@d int,@e int',N'p',@b=N'x',@c=N'\xE6\x9D\xB1',@d=n'y',@e=NULL", "S",
       {"a=N'p'", "b='x'", "c=N'\xE6\x9D\xB1'", "d=n'y'", "e=NULL"}},
      {"values kept as written", "sp_executesql N'S',N'@a int,@b int,@c int',N'O''Brien',0x0A,1.0000", "S",
       {"a=N'O''Brien'", "b=0x0A", "c=1.0000"}},
      {"a declaration list that is no literal declares nothing", "sp_prepexec @p1 output,NULL,N'S',5", "S", {"p1~"}},
      {"a comment right after the last value", "sp_executesql N'S',N'@a varchar(9),@b int','ST017',2--range", "S",
       {"a='ST017'", "b=2"}},
  };
  for (const CallCase& c : cases) VerifyCall(c);
}

TEST(CapturedCallTest, NotACallWithALiteralStatement) {
  // Each text fails for its own reason. In the first the statement is a variable; in the second
  // its literal is unclosed; in the third sp_prepexec has no statement after its list. In the
  // fourth the procedure name runs on into a longer word, and the fifth holds no call at all.
  for (std::string text : {"exec sp_executesql @sql, N'@a int', 1", "exec sp_executesql N'SELECT 1",
                           "exec sp_prepexec @p1 output,N'@a int'", "exec sp_executesqlx N'S'", "SELECT 1 FROM t"}) {
    SCOPED_TRACE(text);
    BoundValues values;
    std::string_view statement;
    EXPECT_FALSE(ReadCapturedCall(text, statement, values));
  }
}

// The batch's lines that a reading hands back, each as "variable:line".
std::vector<std::string> ReadLines(std::string_view text) {
  BoundValues values;
  std::string_view statement;
  std::vector<VariableLine> lines;
  // EXPECT rather than ASSERT, because a gtest ASSERT can stand only in a function that returns
  // void.
  EXPECT_TRUE(ReadCapturedCall(text, statement, values, &lines));
  std::vector<std::string> out;
  // variable is the name without its @; line is the batch's whole line as the reading hands it
  // back.
  for (const VariableLine& l : lines) out.push_back(std::string(l.variable) + ":" + std::string(l.line));
  return out;
}

TEST(CapturedCallTest, LinesThatGiveAVariableItsValue) {
  // Only variables passed to the call as values bring lines. The sp_prepexec handle brings none,
  // though it is declared and set, and so does a declared variable that the call never names.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // Lines are taken from before the call, in their order and whole. A value whose literal spans
  // lines keeps its inner CR LF, while the CR ending the line is dropped. The name matches in any
  // letter case but only whole, so @p30 is no line of @p3. A line holding the call, a line after
  // it, or one inside a comment or literal gives nothing, and a doubled quote does not close a
  // literal. For a prepared statement, the lines come before the call that executes it.
  const Case cases[] = {
      {"declare and set, in their order", "declare @p3 int\r\nset @p3=5\r\nexec sp_executesql N'S',N'@a int',@a=@p3",
       {"p3:declare @p3 int", "p3:set @p3=5"}},
      {"a value over several lines is taken whole, its own CR aside",
       "declare @p3 xml\r\nset @p3=convert(xml,N'<root>\r\n<e/></root>')\r\nexec sp_executesql N'S',N'@a xml',@p3",
       {"p3:declare @p3 xml", "p3:set @p3=convert(xml,N'<root>\r\n<e/></root>')"}},
      {"any letter case, blanks before, OUTPUT no part of the name",
       "  DECLARE\t@V int\nSet @v = NULL\nexec sp_executesql N'S',N'@r int output',@r=@v OUTPUT",
       {"V:  DECLARE\t@V int", "v:Set @v = NULL"}},
      {"only variables passed as values; the handle is none",
       "declare @p1 int\r\nset @p1=NULL\r\ndeclare @w int\r\n"
       "exec sp_prepexec @p1 output,N'@a int',N'S',5\r\nselect @p1",
       {}},
      {"a longer name is another variable",
       "declare @p30 int\ndeclare @p3 int\nexec sp_executesql N'S',N'@a int',@a=@p3", {"p3:declare @p3 int"}},
      {"a line the call stands in is not wholly before it",
       "declare @v int set @v=1 exec sp_executesql N'S',N'@a int',@a=@v", {}},
      {"lines after the call are not taken", "exec sp_executesql N'S',N'@a int',@a=@v\ndeclare @v int", {}},
      {"a line in a comment or a literal is no line of the batch",
       "/*\ndeclare @v int\n*/\nselect '\nset @v=1'\n-- it's\nset @v=2\nexec sp_executesql N'S',N'@a int',@a=@v",
       {"v:set @v=2"}},
      {"a doubled quote keeps a value open; a -- comment ends at its CR LF",
       "declare @v varchar(9)\r\nset @v='it''s\r\nx' -- it's\r\nexec sp_executesql N'S',N'@a int',@a=@v",
       {"v:declare @v varchar(9)", "v:set @v='it''s\r\nx' -- it's"}},
      {"DECLARE without a variable, or a longer word",
       "declare\n  @v int = 1;\nsetting @v=1\nexec sp_executesql N'S',N'@a int',@a=@v", {}},
      {"a prepared statement: the lines before the call that executes it",
       "declare @p1 int\nexec sp_prepare @p1 output,N'@a int',N'S',1\ndeclare @v int\nset @v=3\nexec sp_execute @p1,@v",
       {"v:declare @v int", "v:set @v=3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadLines(c.text), c.lines);
  }
}

TEST(DeclaredStatementTest, ListInFrontIsTakenOff) {
  struct Case {
    const char* text;
    bool taken;
    std::string statement;
  };
  // A list is taken off only when it opens the text, after blanks at most, every entry is @ and a
  // name with a type, and a statement follows it; parentheses inside types are allowed. It stays
  // when an entry lacks the @ or the name, a comma ends the list, the list is empty or no list at
  // all, it is unclosed, only blanks follow it, or other text stands before it.
  const Case cases[] = {
      {"(@P0 varchar(8000))select count(*) from xyz where j = @P0", true, "select count(*) from xyz where j = @P0"},
      {" \r\n(@a decimal(18,2), @b nvarchar(max),\r\n@c int)UPDATE t SET c = (1)", true, "UPDATE t SET c = (1)"},
      {"(@a int output)EXEC p @a", true, "EXEC p @a"},
      {"(@a int,b int)SELECT 1", false, ""},
      {"(@a int,)SELECT 1", false, ""},
      {"(@ int)SELECT 1", false, ""},
      {"()SELECT 1", false, ""},
      {"(SELECT 1) UNION (SELECT 2)", false, ""},
      {"(@a int SELECT 1", false, ""},
      {"(@a int)  \r\n", false, ""},
      {"x (@a int)SELECT 1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view statement;
    EXPECT_EQ(ReadDeclaredStatement(c.text, statement), c.taken);
    // The statement is checked only when a list was taken.
    if (c.taken) {
      EXPECT_EQ(statement, c.statement);
    }
  }
}

class SubstituteNamesTest : public EngineTest {
 protected:
  // The statement is loaded into the fixture's work, substituted in place and read back.
  std::string Substitute(std::string_view statement) {
    SetStatement(statement);
    SubstituteNames(*work);
    // TextLen must equal the output's size after every substitution.
    EXPECT_EQ(work->TextLen, static_cast<int>(Out().size()));
    return Out();
  }
};

TEST_F(SubstituteNamesTest, ByName) {
  work->Bound.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  work->Bound.Bind("p1", "5");
  work->Bound.Bind("p10", "N'@p1'");
  work->Bound.Speak("out");
  // A name is replaced only as a whole word, in any letter case. @p1 inside @p10 or @p1x stays,
  // @@ROWCOUNT is no placeholder, and inserted text is not searched again, so N'@p1' stays. Under
  // kOddQuoteCount a place is quoted when an odd number of quotes stands before it: the middle @p1
  // has two before it and is replaced, while the last has five and stays.
  const std::pair<const char*, const char*> cases[] = {
      {"a=@p1 AND b=@p10", "a=5 AND b=N'@p1'"},
      {"@P1+@p1", "5+5"},
      {"@@ROWCOUNT @p1", "@@ROWCOUNT 5"},
      {"'@p1' @p1 'it''s @p1'", "'@p1' 5 'it''s @p1'"},
      {"@out @local @p1x", "@out @local @p1x"},
      {"x=@p1", "x=5"},
      {"x = y AND z = @p10", "x = y AND z = N'@p1'"},
      {"x = y AND z = @p1 OR w = @p10 OR v = @p1", "x = y AND z = 5 OR w = N'@p1' OR v = 5"},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    EXPECT_EQ(Substitute(before), after);
  }
  // Neither the @out passed to Speak nor the @local that is neither declared nor bound gives a
  // stop.
  EXPECT_TRUE(host.stops.empty());
}

TEST_F(SubstituteNamesTest, DeclaredNameWithoutValueIsToldAndStays) {
  work->Bound.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  work->Bound.Declare("P1");
  work->Bound.Declare("P2");
  work->Bound.Bind("P1", "7");
  // Only the bound P1 is replaced; the declared P2 stays in both its spellings.
  EXPECT_EQ(Substitute("a = @p2 AND b = @P1 OR c = @P2"), "a = @p2 AND b = 7 OR c = @P2");
  // Each occurrence gives its own stop, naming the placeholder as written, and the later @P2 is
  // told first.
  EXPECT_EQ(host.stops, (std::vector<std::string>{"Error on Get Q Pointer:P2/Entry Not Found",
                                                  "Error on Get Q Pointer:p2/Entry Not Found"}));
}

class CallRepairTest : public EngineTest {};

TEST_F(CallRepairTest, WholeRepairs) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // Every result puts FROM and WHERE on lines of their own. The statement's doubled quotes
  // collapse, being the escapes of the literal that carried it, while a value keeps its own. A
  // statement that is no literal leaves the text as it came.
  const Case cases[] = {
      {"a statement that opens with SET", "exec sp_executesql N'SET NOCOUNT ON; SELECT a FROM t WHERE b = @b',N'@b int',@b=1",
       "SET NOCOUNT ON; SELECT a\nFROM t\nWHERE b = 1"},
      {"doubled quotes of the statement collapse, a value's stay",
       "exec sp_executesql N'SELECT ''x'' FROM t WHERE n = @n',N'@n nvarchar(9)',N'O''Brien'",
       "SELECT 'x'\nFROM t\nWHERE n = N'O''Brien'"},
      {"no value bound: no substitution", "exec sp_executesql N'SELECT a FROM t WHERE b = @b',N'@b int'",
       "SELECT a\nFROM t\nWHERE b = @b"},
      {"a statement that is no literal goes the other way", "exec sp_executesql @sql, N'@a int', 1",
       "exec sp_executesql @sql, N'@a int', 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
    EXPECT_TRUE(host.stops.empty());
  }
}

// The variables that went into the statement bring the batch's lines that
// give them their values; they stand first, as written, each on its line.
TEST_F(CallRepairTest, BatchVariables) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // A variable takes its placeholder's place, with OUTPUT dropped, and its declare and set lines
  // stand first with LF line ends. A CR LF inside a value's literal stays, and nothing inside that
  // literal is laid out, as the WHERE there shows. A variable bound twice brings its lines once,
  // and one the statement does not use brings none. The handle of sp_prepexec or sp_cursoropen is
  // no value.
  const Case cases[] = {
      {"with its DECLARE and SET lines",
       "declare @p3 int\r\nset @p3=5\r\nexec sp_executesql N'SELECT a FROM t WHERE b = @b',N'@b int',@b=@p3",
       "declare @p3 int\nset @p3=5\nSELECT a\nFROM t\nWHERE b = @p3"},
      {"without such lines", "exec sp_executesql N'SELECT a FROM t WHERE b = @b',N'@b int',@b=@v",
       "SELECT a\nFROM t\nWHERE b = @v"},
      {"an OUTPUT variable",
       "declare @p6 int\nset @p6=NULL\nexec sp_executesql N'EXEC @R = p',N'@R int output',@R=@p6 output",
       "declare @p6 int\nset @p6=NULL\nEXEC @p6 = p"},
      {"a variable used twice brings its lines once",
       "declare @v int\nset @v=1\nexec sp_executesql N'SELECT a FROM t WHERE b = @b OR c = @c',N'@b int,@c int',@b=@v,"
       "@c=@v",
       "declare @v int\nset @v=1\nSELECT a\nFROM t\nWHERE b = @v OR c = @v"},
      {"a value over several lines with CR LF, not laid out",
       "declare @p3 xml\r\nset @p3=convert(xml,N'<root>\r\n<e/> WHERE </root>')\r\n"
       "exec sp_executesql N'EXEC p @x = @p0',N'@p0 xml',@p0=@p3",
       "declare @p3 xml\nset @p3=convert(xml,N'<root>\r\n<e/> WHERE </root>')\nEXEC p @x = @p3"},
      {"a variable whose name the statement does not use brings nothing",
       "declare @v int\nset @v=1\nexec sp_executesql N'SELECT 1 FROM t',N'@b int',@b=@v", "SELECT 1\nFROM t"},
      {"the usual wrapper: the handle is no value",
       "declare @p1 int\r\nset @p1=NULL\r\n"
       "exec sp_prepexec @p1 output,N'@P1 int',N'SELECT a FROM t WHERE b = @P1',5\r\nselect @p1",
       "SELECT a\nFROM t\nWHERE b = 5"},
      {"the usual wrapper of a server cursor",
       "declare @p1 int\r\nset @p1=0\r\nexec sp_cursoropen @p1 output,N'SELECT a FROM t WHERE b = @P1',@p3 output,"
       "@p4 output,@p5 output,N'@P1 int',5\r\nselect @p1",
       "SELECT a\nFROM t\nWHERE b = 5"},
      {"a cursor without declarations: nothing bound, quotes collapsed",
       "exec sp_cursoropen @p1 output,N'Exec proc 07,''FA''',@p3 output,@p4 output,@p5 output", "Exec proc 07,'FA'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
    EXPECT_TRUE(host.stops.empty());
    // Besides no stop, none of these repairs gives any message.
    EXPECT_TRUE(host.messages.empty());
  }
}

// A statement shown after its declarations is plain SQL: its doubled quotes
// stay, its names stay, and one message says why.
TEST_F(CallRepairTest, DeclarationsWithoutValues) {
  EXPECT_EQ(Repair("\n(@P0 varchar(8000),@P1 decimal(18,2))select a from t where j = @P0 and k = 'it''s' and m = @P1"),
            "select a\nfrom t\nwhere j = @P0 and k = 'it''s' and m = @P1");
  // Exactly one message is given, and the unbound names cause no stops.
  EXPECT_EQ(host.messages, std::vector<std::string>{"The capture does not show the parameter values."});
  EXPECT_TRUE(host.stops.empty());
  // The placeholders stay as written and the status tells that values were hidden; the outcome
  // carries the same messages the host got.
  EXPECT_EQ(outcome.status, RepairStatus::kValuesHidden);
  EXPECT_EQ(outcome.messages, host.messages);
  // Cleared so that the checks below see only the second repair's messages.
  host.messages.clear();
  // A piece that declares nothing: the text goes the usual way.
  EXPECT_EQ(Repair("(@P0 int, x)select a from t"), "(@P0 int, x)select a\nfrom t");
  EXPECT_TRUE(host.messages.empty());
  // The status is back to kRepaired, so the outcome describes the latest repair alone.
  EXPECT_EQ(outcome.status, RepairStatus::kRepaired);
  EXPECT_TRUE(outcome.messages.empty());
}

// A paste of several calls gives every statement they ran, in order, each
// with its own values, joined as a log's executions are; the batch's own
// statements stay where they stand and the wrappers go.
TEST_F(CallRepairTest, EveryCallOfAPaste) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // Each statement ends in a semicolon and a blank line parts it from the next; go lines, with or
  // without a count, disappear. A USE or SET line stays where it stands with one semicolon, and
  // none is added where it already has one. A plain statement over several lines stays whole.
  // Wrapper lines go: the handle's declare and set, select @p1, comments, a lone semicolon, and
  // calls such as sp_unprepare, sp_cursorclose and sp_reset_connection.
  const Case cases[] = {
      {"two calls with go between",
       "exec sp_executesql N'SELECT a FROM t WHERE n = @p0',N'@p0 int',@p0=5\r\ngo\r\n"
       "exec sp_executesql N'DELETE FROM u WHERE n = @p0',N'@p0 int',@p0=6\r\ngo\r\n",
       "SELECT a\nFROM t\nWHERE n = 5;\n\nDELETE\nFROM u\nWHERE n = 6;"},
      {"two calls without go, on one line",
       "exec sp_executesql N'SELECT @a',N'@a int',1 exec sp_executesql N'SELECT @a',N'@a int',2",
       "SELECT 1;\n\nSELECT 2;"},
      {"the same call twice comes out twice",
       "exec sp_executesql N'SELECT @a',N'@a int',1\nexec sp_executesql N'SELECT @a',N'@a int',1",
       "SELECT 1;\n\nSELECT 1;"},
      {"a USE line stays in its place",
       "USE [Shop]\nGO\nexec sp_executesql N'SELECT @a',N'@a int',1\ngo\nuse [Other];\nexec sp_executesql N'SELECT @a',"
       "N'@a int',2",
       "USE [Shop];\n\nSELECT 1;\n\nuse [Other];\n\nSELECT 2;"},
      {"a plain SET line stays, a multi-line statement whole",
       "SET NOCOUNT ON\nexec sp_executesql N'SELECT @a',N'@a int',1\nSELECT x\n\n  FROM y\nexec sp_executesql "
       "N'SELECT @a',N'@a int',2\nSET NOCOUNT OFF",
       "SET NOCOUNT ON;\n\nSELECT 1;\n\nSELECT x\n\n  FROM y;\n\nSELECT 2;\n\nSET NOCOUNT OFF;"},
      {"the wrappers go: declare, set, select @p1, comments, go with a count, housekeeping calls",
       "declare @p1 int\r\nset @p1=NULL\r\n-- first\r\nexec sp_prepexec @p1 output,N'@P1 int',N'SELECT @P1',5\r\n"
       "select @p1\r\n/* second\r\n*/\r\nGO 2\r\n;\r\nexec sp_executesql N'SELECT @a',N'@a int',6; -- done\r\n"
       "exec sp_unprepare 1\r\nexec [sys].[sp_cursorclose] 2\r\nEXECUTE sp_reset_connection\r\nselect @p1, @p2;",
       "SELECT 5;\n\nSELECT 6;"},
      {"two sp_execute of one prepare, each with its own values",
       "exec sp_prepare @p1 output,N'@P1 int,@P2 int',N'SELECT @P1, @P2',1\nexec sp_execute 1,10,11\n"
       "exec sp_execute 1,@P2=21,@P1=20\nexec sp_unprepare 1",
       "SELECT 10, 11;\n\nSELECT 20, 21;"},
      {"the handle each prepare returned, shown by set @p1= before it, chooses",
       "declare @p1 int\nset @p1=4\nexec sp_prepare @p1 output,N'@P1 int',N'SELECT a FROM t WHERE b = @P1',1\n"
       "select @p1\ngo\ndeclare @p1 int\nset @p1=5\nexec sp_prepare @p1 output,N'@P1 int',N'SELECT c FROM u WHERE "
       "d = @P1',1\nselect @p1\ngo\nexec sp_execute 4,10\ngo\nexec sp_execute 5,20\ngo\nexec sp_execute 4,30",
       "SELECT a\nFROM t\nWHERE b = 10;\n\nSELECT c\nFROM u\nWHERE d = 20;\n\nSELECT a\nFROM t\nWHERE b = 30;"},
      {"a handle shown after its prepare",
       "declare @p1 int\nexec sp_prepare @p1 output,N'@P1 int',N'SELECT 1, @P1',1\nset @p1=7\n"
       "declare @p1 int\nexec sp_prepare @p1 output,N'@P1 int',N'SELECT 2, @P1',1\nset @p1=8\n"
       "exec sp_execute 7,'x'\nexec sp_execute 8,'y'",
       "SELECT 1, 'x';\n\nSELECT 2, 'y';"},
      {"a handle no capture shows: the nearest prepare before",
       "exec sp_prepare @p1 output,N'@P1 int',N'SELECT 1, @P1',1\nexec sp_execute 3,10\n"
       "exec sp_prepare @p1 output,N'@P1 int',N'SELECT 2, @P1',1\nexec sp_execute 4,20\nexec sp_execute @p1,30",
       "SELECT 1, 10;\n\nSELECT 2, 20;\n\nSELECT 2, 30;"},
      {"sp_prepexec runs again by its handle",
       "declare @p1 int\nset @p1=9\nexec sp_prepexec @p1 output,N'@P1 int',N'SELECT @P1',1\nselect @p1\n"
       "exec sp_execute 9,2",
       "SELECT 1;\n\nSELECT 2;"},
      {"a server cursor prepared, then run twice",
       "declare @p1 int\nset @p1=3\nexec sp_cursorprepare @p1 output,N'@P1 int',N'SELECT @P1',1,@p5 output,@p6 output\n"
       "exec sp_cursorexecute 3,@p2 output,@p3 output,@p4 output,@p5 output,7\nexec sp_cursorfetch @p2,2,1,1\n"
       "exec sp_cursorexecute 3,@p2 output,@p3 output,@p4 output,@p5 output,8\nexec sp_cursorunprepare 3",
       "SELECT 7;\n\nSELECT 8;"},
      {"an sp_execute does not run a cursor's preparation",
       "exec sp_cursorprepare @p1 output,N'@P1 int',N'SELECT 1, @P1',1,@p5 output,@p6 output\n"
       "exec sp_executesql N'SELECT @a',N'@a int',2\nexec sp_execute 1,5",
       "SELECT 1, @P1;\n\nSELECT 2;\n\nexec sp_execute 1,5;"},
      {"a prepare nothing runs keeps its names; a run of nothing shown stays as written",
       "exec sp_execute 12,4\nexec sp_prepare @p1 output,N'@P1 int',N'SELECT @P1',1\n"
       "exec sp_executesql N'SELECT @a',N'@a int',2",
       "exec sp_execute 12,4;\n\nSELECT @P1;\n\nSELECT 2;"},
      {"each call brings its own variable lines, from the variable's last declaration",
       "declare @v int\nset @v=1\nexec sp_executesql N'SELECT @a',N'@a int',@a=@v\n"
       "declare @v int\nset @v=2\nexec sp_executesql N'SELECT @a',N'@a int',@a=@v\n"
       "set @v=3\nexec sp_executesql N'SELECT @a + 1',N'@a int',@a=@v",
       "declare @v int\nset @v=1\nSELECT @v;\n\ndeclare @v int\nset @v=2\nSELECT @v;\n\n"
       "declare @v int\nset @v=2\nset @v=3\nSELECT @v + 1;"},
      {"a call's name in a literal or a comment is no call",
       "-- exec sp_executesql N'SELECT 0'\nexec sp_executesql N'SELECT ''sp_executesql'', @a',N'@a int',1\n"
       "/* sp_prepexec */ exec sp_executesql N'SELECT @a',N'@a int',2",
       "SELECT 'sp_executesql', 1;\n\nSELECT 2;"},
  };
  // An sp_execute picks its prepare, or an sp_prepexec, by the handle a set @p1= line shows before
  // or after it; a handle no line shows runs the nearest prepare before it. An sp_execute never
  // runs an sp_cursorprepare, and one with no prepare before it stays as written, as does a
  // prepare nothing runs. A call's variable lines start at the variable's last declare, so the
  // third call brings declare, set 2 and set 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
    EXPECT_TRUE(host.stops.empty());
    EXPECT_TRUE(host.messages.empty());
    // The status stays kRepaired even where a statement is left as written.
    EXPECT_EQ(outcome.status, RepairStatus::kRepaired);
  }
}

// A value missing in one call of a paste is told as in a call alone, and
// the others still get theirs.
TEST_F(CallRepairTest, AValueMissingInOneCallOfAPaste) {
  // The unbound @b stays in the first statement, while the second call still gets its own value.
  EXPECT_EQ(Repair("exec sp_executesql N'SELECT @a, @b',N'@a int,@b int',1\n"
                   "exec sp_executesql N'SELECT @a',N'@a int',2"),
            "SELECT 1, @b;\n\nSELECT 2;");
  // A single stop names b once, as it would for that call alone.
  EXPECT_EQ(host.stops, std::vector<std::string>{"Error on Get Q Pointer:b/Entry Not Found"});
}

// A text of one call, whatever stands around it, is no paste: it comes out
// as it always has.
TEST_F(CallRepairTest, OneCallIsNoPaste) {
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  // ReadCallPaste refuses each text, since each runs one statement. The cases are a single call
  // with USE, GO or SET around it, a prepare run once and released, a cursor with its fetch, a
  // second call inside a comment, and an sp_execute of a handle nothing shows. Repair then gives
  // that statement alone, with no semicolon and without the USE line that a paste would keep.
  const Case cases[] = {
      {"a USE line and go around one call",
       "USE [Shop]\nGO\nexec sp_executesql N'SELECT a FROM t WHERE n = @p0',N'@p0 int',@p0=5\ngo\nSET NOCOUNT ON",
       "SELECT a\nFROM t\nWHERE n = 5"},
      {"a prepare run once, then released",
       "declare @p1 int\nset @p1=1\nexec sp_prepare @handle=@p1 output,@params=N'@id int',@stmt=N'SELECT @id'\n"
       "select @p1\nexec sp_execute @p1,@id=7\nexec sp_unprepare @p1",
       "SELECT 7"},
      {"a prepare nothing runs", "exec sp_prepare @p1 output,N'@P1 int',N'SELECT @P1',1", "SELECT @P1"},
      {"a cursor and its fetch",
       "exec sp_cursorprepexec @p1 output,@p2 output,N'@P1 int',N'SELECT @P1',@p5 output,@p6 output,@p7 output,3\n"
       "exec sp_cursorfetch @p2,2,1,@p7",
       "SELECT 3"},
      {"a second call in a comment", "exec sp_executesql N'SELECT @a',N'@a int',1 -- exec sp_executesql N'SELECT 2'",
       "SELECT 1"},
      {"a run of nothing shown beside one call",
       "exec sp_execute 4,1\nexec sp_executesql N'SELECT @a',N'@a int',2", "SELECT 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PastedStatement> pasted;
    // Only the false return is checked here.
    EXPECT_FALSE(ReadCallPaste(c.clip, pasted));
    EXPECT_EQ(Repair(c.clip), c.result);
  }
  // A call whose statement is no literal leaves the whole paste to the
  // reading of one call.
  std::vector<PastedStatement> pasted;
  // One call whose statement is no literal makes the whole text refuse, even though two literal
  // calls follow it.
  EXPECT_FALSE(ReadCallPaste("exec sp_executesql @sql\nexec sp_executesql N'SELECT 1'\nexec sp_executesql N'SELECT 2'",
                             pasted));
}

TEST_F(CallRepairTest, ALaterRepairOfAnotherKindIgnoresTheLastCallsValues) {

  // Its result is not checked; it runs only so that a call's values have been read before the next
  // repair.
  Repair("exec sp_executesql N'SELECT a FROM t WHERE b = @b',N'@b int',@b=1");
  // @b stays in the plain statement, so the b=1 of the call before is not applied.
  EXPECT_EQ(Repair("SELECT a FROM t WHERE b = @b"), "SELECT a\nFROM t\nWHERE b = @b");
  EXPECT_TRUE(host.stops.empty());
}

}  // namespace
}  // namespace morwick::test

namespace morwick::test {
namespace {

// The table grows past its first size and is emptied for the next reading,
// a large one included, without keeping anything of the last.
TEST(BoundValuesTest, ManyNamesThenANewReading) {
  BoundValues values;
  // The values shift with the round, so any value kept from round 0 would show as a wrong value in
  // round 1.
  for (int round = 0; round < 2; ++round) {
    values.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
    for (int i = 0; i < 3000; ++i) values.Bind("p" + std::to_string(i), std::to_string(i + round));
    values.Declare("only_declared");
    // BoundCount counts bound names only; the one merely declared does not add to the 3000.
    EXPECT_EQ(values.BoundCount(), 3000u);
    // Every 299th name, from 0 to 2990, is looked up in upper case against names bound in lower
    // case.
    for (int i = 0; i < 3000; i += 299) {
      std::string_view value;
      ASSERT_EQ(values.Find("P" + std::to_string(i), &value), BoundValues::Lookup::kValue);
      EXPECT_EQ(value, std::to_string(i + round));
    }
    std::string_view value;
    // A name declared but unbound reads as kMissing, while p3000, neither declared nor bound,
    // reads as kStays.
    EXPECT_EQ(values.Find("ONLY_DECLARED", &value), BoundValues::Lookup::kMissing);
    EXPECT_EQ(values.Find("p3000", &value), BoundValues::Lookup::kStays);
  }
  values.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  std::string_view value;
  // After Reset nothing of the last reading is found, and the count is back to 0.
  EXPECT_EQ(values.Find("p1", &value), BoundValues::Lookup::kStays);
  EXPECT_EQ(values.BoundCount(), 0u);
}

// Room asked for in the middle of a reading rehashes what is there, and a
// reading that outgrows the room it asked for still finds every name.
TEST(BoundValuesTest, RoomAskedForBeforeAndDuringAReading) {
  BoundValues values;
  values.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  // The room asked for here is far below the 500 names bound after it, so the table must grow past
  // it.
  values.Reserve(2, 4);
  // Values are 0 to 29 bytes long. The checked i of 0, 210 and 420 bind an empty value, which must
  // still read as kValue.
  for (int i = 0; i < 500; ++i) values.Bind("p" + std::to_string(i), std::string(static_cast<std::size_t>(i % 30), 'v'));
  // This second request comes mid-reading, with 500 names already in the table.
  values.Reserve(5000, 100000);
  for (int i = 500; i < 1000; ++i) values.Declare("p" + std::to_string(i));
  // The 500 declared names do not count, so BoundCount stays at the 500 bound.
  EXPECT_EQ(values.BoundCount(), 500u);
  // Every 7th name is checked: those below 500 must come back with their value, and those from 500
  // on, declared only, as kMissing.
  for (int i = 0; i < 1000; i += 7) {
    std::string_view value;
    if (i < 500) {
      ASSERT_EQ(values.Find("P" + std::to_string(i), &value), BoundValues::Lookup::kValue);
      EXPECT_EQ(value, std::string(static_cast<std::size_t>(i % 30), 'v'));
    } else {
      EXPECT_EQ(values.Find("P" + std::to_string(i), &value), BoundValues::Lookup::kMissing);
    }
  }
}

}  // namespace
}  // namespace morwick::test
