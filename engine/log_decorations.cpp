// What consoles, containers and publishers put round a log before it reaches
// us: colour codes, docker compose service prefixes, comment markers and a
// block's indentation. Taken off before any family reads the text, so that
// no family has to know them.
#include <algorithm>
#include <array>

#include "log_reader.h"
#include "sql_lex.h"

namespace morwick {
namespace logs {
namespace {

constexpr char kEsc = '\x1b';

// Longest first: a line that begins with //"" is no line that begins with //.
constexpr std::array<std::string_view, 6> kMarkers = {"//\"\"", "//", "--", "*", "#", "E "};

// The marker that begins the line, after its blanks; empty when none does.
std::string_view MarkerOf(std::string_view line) {
  const std::string_view body = Trim(line);
  for (std::string_view m : kMarkers) {
    if (body.substr(0, m.size()) == m) return m;
  }
  return {};
}

// EF Core's own ToQueryString lines begin with "-- @name=", and are no
// publisher's comment.
bool IsEfCoreParameterLine(std::string_view line) {
  const std::string_view body = Trim(line);
  if (body.substr(0, 4) != "-- @") return false;
  const std::size_t i = lex::NameEnd(body, 4);
  return i > 4 && i < body.size() && body[i] == '=';
}

// The lines that open and close a Javadoc comment hold no text of the log.
bool IsJavadocFrame(std::string_view line) {
  const std::string_view body = Trim(line);
  return body == "/**" || body == "/*" || body == "*/";
}

// The end of a colour code (Select Graphic Rendition) whose "[" is at
// `open`: digits and ";" then "m"; npos when there is none. Without its ESC
// the code is told from SQL by needing a digit, and by no "]" after it: "[1]"
// and "[name]" are SQL, "[0m]" a bracketed name.
std::size_t ColourCodeEnd(std::string_view text, std::size_t open, bool afterEsc) {
  std::size_t i = open + 1;
  bool digit = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == ';'); ++i) {
    if (IsDigit(text[i])) digit = true;
  }
  if (i >= text.size() || text[i] != 'm') return kNone;
  if (afterEsc) return i + 1;
  if (!digit || (i + 1 < text.size() && text[i + 1] == ']')) return kNone;
  return i + 1;
}

bool TakeOffColourCodes(std::string_view text, std::string& out) {
  std::size_t kept = 0;  // what lies before this is in `out` already
  bool any = false;
  for (std::size_t at = text.find('['); at != kNone; at = text.find('[', at + 1)) {
    const bool afterEsc = at > 0 && text[at - 1] == kEsc;
    const std::size_t end = ColourCodeEnd(text, at, afterEsc);
    if (end == kNone) continue;
    if (!any) out.clear();
    any = true;
    const std::size_t from = afterEsc ? at - 1 : at;
    out.append(text.substr(kept, from - kept));
    kept = end;
    at = end - 1;
  }
  if (any) out.append(text.substr(kept));
  return any;
}

// The blanks that begin every line holding anything.
std::string_view CommonIndentation(std::string_view text) {
  std::string_view common;
  bool first = true;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::size_t end = LineEnd(text, at);
    std::size_t i = at;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == end) continue;
    const std::string_view lead = text.substr(at, i - at);
    if (first) {
      common = lead;
      first = false;
    } else {
      std::size_t n = 0;
      while (n < common.size() && n < lead.size() && common[n] == lead[n]) ++n;
      common = common.substr(0, n);
    }
    if (common.empty()) return {};
  }
  return common;
}

bool TakeOffIndentation(std::string_view text, std::string& out) {
  const std::string_view common = CommonIndentation(text);
  if (common.empty()) return false;
  out.clear();
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = NextLine(text, at);
    const std::string_view line = text.substr(at, next - at);
    // A line of blanks alone may be shorter than the indentation.
    out.append(line.substr(std::min(common.size(), LineEnd(text, at) - at)));
    at = next;
  }
  return true;
}

// "web_1  | " or "db-1 | ": a service name, blanks, a bar, then a blank or
// the line's end. Returns the offset after it in the line, or npos.
std::size_t AfterComposePrefix(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (IsNameCharacter(line[i]) || line[i] == '-' || line[i] == '.')) ++i;
  if (i == 0 || i >= line.size() || line[i] != ' ') return kNone;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '|') return kNone;
  ++i;
  if (i == line.size()) return i;
  return line[i] == ' ' ? i + 1 : kNone;
}

bool TakeOffComposePrefixes(std::string_view text, std::string& out) {
  const std::size_t first = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  if (AfterComposePrefix(text.substr(first, LineEnd(text, first) - first)) == kNone) return false;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    if (!Trim(line).empty() && AfterComposePrefix(line) == kNone) return false;
  }
  out.clear();
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = NextLine(text, at);
    const std::string_view line = text.substr(at, next - at);
    const std::size_t after = Trim(line).empty() ? 0 : AfterComposePrefix(line.substr(0, LineEnd(text, at) - at));
    out.append(line.substr(after));
    at = next;
  }
  return true;
}

}  // namespace

bool StripCommentMarkers(std::string_view text, std::string& out) {
  // Most texts have no marker on their first line; they are told at once.
  const std::size_t first = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  const std::string_view opening = text.substr(first, LineEnd(text, first) - first);
  if (MarkerOf(opening).empty() && !IsJavadocFrame(opening)) return false;

  std::string_view marker;
  bool javadoc = false;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    if (Trim(line).empty()) continue;
    if (IsJavadocFrame(line)) {
      javadoc = true;
      continue;
    }
    if (marker.empty()) {
      if (IsEfCoreParameterLine(line)) return false;
      marker = MarkerOf(line);
      if (marker.empty()) return false;
    } else if (MarkerOf(line) != marker) {
      return false;
    }
  }
  if (marker.empty() || (javadoc && marker != "*")) return false;

  out.clear();
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = NextLine(text, at);
    const std::string_view line = text.substr(at, end - at);
    const std::size_t m = line.find(marker);
    if (javadoc && IsJavadocFrame(line)) {
      // The frame goes with its line, so no blank line stands in its place.
    } else if (Trim(line).empty() || m == kNone) {
      out.append(line);
    } else {
      out.append(line.substr(m + marker.size()));
    }
    at = end;
  }
  return true;
}

bool TakeOffDecorations(std::string_view text, std::string& out) {
  // Each step reads what the one before left; two buffers take turns, and
  // a step that finds nothing to take off copies nothing.
  std::string spare;
  std::string_view now = text;
  bool any = false;
  const auto step = [&](bool (*takeOff)(std::string_view, std::string&)) {
    std::string& into = any ? spare : out;
    if (!takeOff(now, into)) return;
    if (&into == &spare) out.swap(spare);
    now = out;
    any = true;
  };
  step(TakeOffColourCodes);
  step(TakeOffIndentation);
  step(TakeOffComposePrefixes);
  step(StripCommentMarkers);
  step(TakeOffIndentation);
  return any;
}

}  // namespace logs
}  // namespace morwick
