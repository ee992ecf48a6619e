// Compares the filter's output with a statement as its publisher wrote it,
// blind to layout: the filter lays a statement out its own way, and what
// counts is that the same statement runs with the same values.
//
//   morwick_layout_blind [--tokens] OUTPUT WANT STATUS
//
// OUTPUT is what the filter wrote, WANT the statement as published, STATUS
// the filter's exit status. Lines at the top of WANT that begin with
// "-- MISSING" or "-- VALUES NOT SHOWN" say the input holds no values for
// some names: they are no part of the statement, and the filter must exit
// with 1; without them it must exit with 0.
//
// Both texts are read with whitespace removed, a to z folded to upper case
// outside single-quoted literals, brackets and backquotes outside literals
// dropped, N'...' read as '...', and semicolons outside literals ignored.
//
// With --tokens the two are compared token by token instead, as a server
// reads them: whitespace and ; between tokens are ignored and letters are
// folded to upper case outside literals and names, but a -- comment runs to
// its line end and a /* */ comment to its close, so a comment split by a
// line break, or code pulled into one, differs; N'...' and '...' differ,
// and so do [a] and a. Inside a comment only the run of its blanks counts.
// In either mode the output must also be tidy: no line of only blanks, no
// line that ends in blanks, and no blank line at its start or end, except
// where the blanks stand inside a literal or a quoted name (they are data).
//
// Exits 0 when they agree, 1 when they differ, 64 on a usage error and 66
// when a file cannot be read.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitDiffers = 1;
constexpr int kExitUsage = 64;
constexpr int kExitNoInput = 66;

// The headers of a .want that say its input does not give every value.
constexpr std::string_view kValuesAbsentHeaders[] = {"-- MISSING", "-- VALUES NOT SHOWN"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '@' ||
         u == '#' || u == '$' || u >= 0x80;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ReadFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Takes the header lines off the top of `want`; true when there were any.
bool TakeValuesAbsentHeaders(std::string& want) {
  bool any = false;
  for (;;) {
    bool header = false;
    for (std::string_view marker : kValuesAbsentHeaders) header = header || want.compare(0, marker.size(), marker) == 0;
    if (!header) return any;
    any = true;
    const std::size_t eol = want.find('\n');
    want.erase(0, eol == std::string::npos ? want.size() : eol + 1);
  }
}

std::string Blind(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const bool prefix = (c == 'N' || c == 'n') && i + 1 < text.size() && text[i + 1] == '\'' &&
                        (i == 0 || !IsNameCharacter(text[i - 1]));
    if (prefix) {
      ++i;
      continue;
    }
    if (c == '\'') {
      // The literal as written, '' included, whitespace aside.
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] != '\'') continue;
        if (j + 1 < text.size() && text[j + 1] == '\'') {
          ++j;
          continue;
        }
        break;
      }
      const std::size_t end = j < text.size() ? j + 1 : text.size();
      for (std::size_t k = i; k < end; ++k) {
        if (!IsSpace(text[k])) out.push_back(text[k]);
      }
      i = end;
      continue;
    }
    if (!IsSpace(c) && c != '[' && c != ']' && c != '`' && c != ';') out.push_back(Upper(c));
    ++i;
  }
  return out;
}

// The end of a construct closed by `close`, the closing character doubled
// standing for itself; the text's end when it is not closed.
std::size_t DoubledCloseEnd(std::string_view text, std::size_t open, char close) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

// A PostgreSQL escape string's end: a backslash takes the next character.
std::size_t EscapeStringEnd(std::string_view text, std::size_t quote) {
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
        continue;
      }
      return i + 1;
    }
  }
  return text.size();
}

// A comment as a token: its blanks, line ends aside, count only as one.
std::string CommentToken(std::string_view comment) {
  std::string out;
  bool blank = false;
  for (char c : comment) {
    if (IsSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  const auto follows = [&](std::size_t i) { return i > 0 && IsNameCharacter(text[i - 1]); };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsSpace(c) || c == ';') {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    std::string token;
    if (text.compare(i, 2, "--") == 0) {
      end = text.find_first_of("\r\n", i);
      if (end == std::string_view::npos) end = text.size();
      token = CommentToken(text.substr(i, end - i));
    } else if (text.compare(i, 2, "/*") == 0) {
      end = text.find("*/", i + 2);
      end = end == std::string_view::npos ? text.size() : end + 2;
      token = CommentToken(text.substr(i, end - i));
    } else if ((c == 'N' || c == 'n') && i + 1 < text.size() && text[i + 1] == '\'' && !follows(i)) {
      end = DoubledCloseEnd(text, i + 1, '\'');
      token = "N" + std::string(text.substr(i + 1, end - i - 1));
    } else if ((c == 'E' || c == 'e') && i + 1 < text.size() && text[i + 1] == '\'' && !follows(i)) {
      end = EscapeStringEnd(text, i + 1);
      token = "E" + std::string(text.substr(i + 1, end - i - 1));
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      end = DoubledCloseEnd(text, i, c == '[' ? ']' : c);
      token = text.substr(i, end - i);
    } else if (IsNameCharacter(c)) {
      while (end < text.size() && IsNameCharacter(text[end])) ++end;
      for (std::size_t k = i; k < end; ++k) token.push_back(Upper(text[k]));
    } else {
      token.assign(1, c);
    }
    tokens.push_back(std::move(token));
    i = end;
  }
  return tokens;
}

// Where two lists of tokens part, with a few of each around it.
std::string TokenDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  constexpr std::size_t kContext = 4;
  const std::size_t from = at > kContext ? at - kContext : 0;
  const auto show = [&](const std::vector<std::string>& tokens) {
    std::string out;
    for (std::size_t k = from; k < tokens.size() && k < at + kContext + 1; ++k) out += (k == at ? " >>" : " ") + tokens[k];
    return out;
  };
  std::ostringstream text;
  text << "they part at token " << at << "\n"
       << "  got: " << show(got) << "\n"
       << "  want:" << show(want) << "\n";
  return text.str();
}

// Where two texts part, with a little of each around it.
std::string Difference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  constexpr std::size_t kContext = 60;
  const std::size_t from = at > kContext ? at - kContext : 0;
  std::ostringstream text;
  text << "they part at character " << at << " of the layout-blind texts\n"
       << "  got:  ..." << got.substr(from, 2 * kContext) << "\n"
       << "  want: ..." << want.substr(from, 2 * kContext) << "\n";
  return text.str();
}

bool IsLayoutBlank(char c) { return c == ' ' || c == '\t'; }

// Where the output is not tidy, or empty when it is. Literals and quoted
// names are passed over whole ('' and the like flip twice); comments are
// layout like any code.
std::string Untidiness(std::string_view text) {
  if (!text.empty() && (IsLayoutBlank(text.front()) || text.front() == '\n' || text.front() == '\r')) {
    return "the output begins with a blank or a line end\n";
  }
  char closing = 0;  // the quote that ends what the scan is inside, if anything
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (closing != 0) {
      if (c == closing) closing = 0;
      if (c == '\n') ++line;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      closing = c;
    } else if (c == '[') {
      closing = ']';
    } else if (c == '\n' || c == '\r') {
      if (i > 0 && IsLayoutBlank(text[i - 1])) return "line " + std::to_string(line) + " ends in blanks\n";
      if (c == '\n') ++line;
    }
  }
  if (closing == 0 && !text.empty() &&
      (IsLayoutBlank(text.back()) || text.back() == '\n' || text.back() == '\r')) {
    return "the output ends in a blank or a line end\n";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const bool byTokens = argc > 1 && std::string_view(argv[1]) == "--tokens";
  if (byTokens) {
    --argc;
    ++argv;
  }
  if (argc != 4) {
    std::cerr << "usage: morwick_layout_blind [--tokens] OUTPUT WANT STATUS\n";
    return kExitUsage;
  }
  std::string got;
  std::string want;
  for (int k : {1, 2}) {
    if (!ReadFile(argv[k], k == 1 ? got : want)) {
      std::cerr << "morwick_layout_blind: cannot read '" << argv[k] << "'\n";
      return kExitNoInput;
    }
  }
  const std::string status = argv[3];
  const std::string expectedStatus = TakeValuesAbsentHeaders(want) ? "1" : "0";

  int result = 0;
  if (const std::string untidy = Untidiness(got); !untidy.empty()) {
    std::cerr << untidy;
    result = kExitDiffers;
  }
  if (status != expectedStatus) {
    std::cerr << "exit status " << status << ", expected " << expectedStatus << "\n";
    result = kExitDiffers;
  }
  if (byTokens) {
    const std::vector<std::string> gotTokens = Tokens(got);
    const std::vector<std::string> wantTokens = Tokens(want);
    if (gotTokens != wantTokens) {
      std::cerr << "the output is not the statement of " << argv[2] << ": " << TokenDifference(gotTokens, wantTokens);
      result = kExitDiffers;
    }
    return result;
  }
  const std::string gotBlind = Blind(got);
  const std::string wantBlind = Blind(want);
  if (gotBlind != wantBlind) {
    std::cerr << "the output is not the statement of " << argv[2] << ": " << Difference(gotBlind, wantBlind);
    result = kExitDiffers;
  }
  return result;
}
