// Compares the filter's output with a statement as its publisher wrote it,
// blind to layout: the filter lays a statement out its own way, and what
// counts is that the same statement runs with the same values.
//
//   morwick_layout_blind OUTPUT WANT STATUS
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
// Exits 0 when they agree, 1 when they differ, 64 on a usage error and 66
// when a file cannot be read.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: morwick_layout_blind OUTPUT WANT STATUS\n";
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
  if (status != expectedStatus) {
    std::cerr << "exit status " << status << ", expected " << expectedStatus << "\n";
    result = kExitDiffers;
  }
  const std::string gotBlind = Blind(got);
  const std::string wantBlind = Blind(want);
  if (gotBlind != wantBlind) {
    std::cerr << "the output is not the statement of " << argv[2] << ": " << Difference(gotBlind, wantBlind);
    result = kExitDiffers;
  }
  return result;
}
