#include "parm_queue.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>

namespace morwick {

bool ParmQueue::Append() {
  const std::string& value = buffer_.MyParm;
  if (entries_.size() >= limit_ || value.size() > std::numeric_limits<std::uint32_t>::max()) {
    error_ = kInsufficientMemory;
    return false;
  }
  const std::size_t at = chars_.size();
  try {
    chars_.append(value);
    entries_.push_back({buffer_.ParmNo, static_cast<std::uint32_t>(value.size()), at});
  } catch (const std::bad_alloc&) {
    // A failed append leaves nothing behind, its characters included.
    chars_.resize(at);
    error_ = kInsufficientMemory;
    return false;
  }
  error_ = {};
  return true;
}

void ParmQueue::SortByNumber() {
  // A positional list arrives in order; sorting it would only cost time.
  const auto byNumber = [](const Stored& a, const Stored& b) { return a.number < b.number; };
  if (std::is_sorted(entries_.begin(), entries_.end(), byNumber)) return;
  std::stable_sort(entries_.begin(), entries_.end(), byNumber);
}

bool ParmQueue::FindByNumber() {
  const std::int32_t no = buffer_.ParmNo;
  auto it = entries_.end();
  // A positional list numbers its values one after another, so the entry
  // usually stands where its number says; a search is the fallback.
  if (!entries_.empty()) {
    const std::int64_t guess = std::int64_t{no} - entries_.front().number;
    if (guess >= 0 && guess < static_cast<std::int64_t>(entries_.size())) {
      const auto at = entries_.begin() + static_cast<std::ptrdiff_t>(guess);
      if (at->number == no && (at == entries_.begin() || std::prev(at)->number < no)) it = at;
    }
  }
  if (it == entries_.end()) {
    it = std::lower_bound(entries_.begin(), entries_.end(), no,
                          [](const Stored& e, std::int32_t n) { return e.number < n; });
  }
  if (it == entries_.end() || it->number != no) {
    error_ = kEntryNotFound;
    return false;
  }
  buffer_.MyParm.assign(Text(*it));
  error_ = {};
  return true;
}

}  // namespace morwick
