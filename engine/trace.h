// The debug lines the stages write for their host: each a fixed "KVZ-"
// mark, a text and CR LF, cut to the buffer the debug channel takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "repair_host.h"

namespace morwick {

inline constexpr int kTraceBufferSize = 500;

// The line as it reaches the debug output: "KVZ-", the text (`text` then
// `more`) without its trailing spaces, CR LF, cut to 499 characters.
std::string TraceLine(std::string_view text, std::string_view more = {});

// Writes the line to the host, when the host wants debug lines at all. A
// stage whose text costs something to build asks the host first.
void Trace(RepairHost& host, std::string_view text, std::string_view more = {});

// The debug lines of a pass that writes one at each of thousands of places:
// a fixed head, a short part that names the place, a fixed tail, then the
// start of a text that stays as it is while the pass runs. A line is built
// once and after that only the place's part is written into it, as long as
// the rest of the line comes out the same. Nothing is built or written for
// a host that wants no debug lines.
class PlaceTrace {
 public:
  PlaceTrace(RepairHost& host, std::string_view head, std::string_view tail);

  bool On() const { return on_; }

  // `more` must begin where it began at the last call and its bytes must be
  // unchanged; only its length may differ.
  void Write(std::string_view place, std::string_view more);

 private:
  RepairHost& host_;
  bool on_;
  std::string head_;
  std::string tail_;
  std::string text_;  // head, place and tail, as the line's text
  std::string line_;
  // What the last line was built from, to tell whether it can serve again.
  const char* moreData_ = nullptr;
  std::size_t placeSize_ = 0;
  std::size_t moreUsed_ = 0;
};

}  // namespace morwick
