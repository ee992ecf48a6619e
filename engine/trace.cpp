#include "trace.h"

#include <algorithm>
#include <cstring>

#include "repair_work.h"

namespace morwick {
namespace {

constexpr std::string_view kPrefix = "KVZ-";

// The debug line into `line`, whose storage is reused.
void BuildTraceLine(std::string& line, std::string_view text, std::string_view more) {
  more = Clipped(more);
  if (more.empty()) text = Clipped(text);
  // The debug channel takes a fixed buffer; a long line loses its end, line
  // break first. Nothing beyond what fits is read, however long the text.
  constexpr std::size_t kRoom = kTraceBufferSize - 1;
  line.assign(kPrefix);
  line.append(text.substr(0, kRoom - line.size()));
  line.append(more.substr(0, kRoom - line.size()));
  line.append("\r\n");
  if (line.size() > kRoom) line.resize(kRoom);
}

}  // namespace

std::string TraceLine(std::string_view text, std::string_view more) {
  std::string line;
  BuildTraceLine(line, text, more);
  return line;
}

void Trace(RepairHost& host, std::string_view text, std::string_view more) {
  if (!host.WantsDebugLines()) return;
  // A long text breaks at every comma, each break with its line: the line
  // is built in storage kept from one to the next.
  thread_local std::string line = [] {
    std::string storage;
    storage.reserve(kTraceBufferSize + 2);
    return storage;
  }();
  BuildTraceLine(line, text, more);
  host.DebugOutput(line);
}

PlaceTrace::PlaceTrace(RepairHost& host, std::string_view head, std::string_view tail)
    : host_(host), on_(host.WantsDebugLines()) {
  if (!on_) return;
  head_ = head;
  tail_ = tail;
}

void PlaceTrace::Write(std::string_view place, std::string_view more) {
  if (!on_) return;
  more = Clipped(more);
  constexpr std::size_t kRoom = kTraceBufferSize - 1;
  const std::size_t placeAt = kPrefix.size() + head_.size();
  const std::size_t moreAt = placeAt + place.size() + tail_.size();
  // With `more` empty the text is clipped, and a head too long for the line
  // cuts the place: such lines are always built whole.
  const bool fits = !more.empty() && moreAt <= kRoom;
  const std::size_t used = fits ? std::min(more.size(), kRoom - moreAt) : 0;
  if (fits && more.data() == moreData_ && place.size() == placeSize_ && used == moreUsed_) {
    std::memcpy(line_.data() + placeAt, place.data(), place.size());
  } else {
    text_.assign(head_).append(place).append(tail_);
    BuildTraceLine(line_, text_, more);
    moreData_ = fits ? more.data() : nullptr;
    placeSize_ = place.size();
    moreUsed_ = used;
  }
  host_.DebugOutput(line_);
}

}  // namespace morwick
