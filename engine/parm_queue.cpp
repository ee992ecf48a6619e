#include "parm_queue.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace morwick {

bool ParmQueue::Append() {
  if (entries_.size() >= limit_) {
    error_ = kInsufficientMemory;
    return false;
  }
  try {
    entries_.push_back(buffer_);
  } catch (const std::bad_alloc&) {
    error_ = kInsufficientMemory;
    return false;
  }
  error_ = {};
  return true;
}

void ParmQueue::SortByNumber() {
  // A positional list arrives in order; sorting it would only cost time.
  const auto byNumber = [](const ParmEntry& a, const ParmEntry& b) { return a.ParmNo < b.ParmNo; };
  if (std::is_sorted(entries_.begin(), entries_.end(), byNumber)) return;
  std::stable_sort(entries_.begin(), entries_.end(), byNumber);
}

bool ParmQueue::FindByNumber() {
  const std::int32_t no = buffer_.ParmNo;
  auto it = entries_.end();
  // A positional list numbers its values one after another, so the entry
  // usually stands where its number says; a search is the fallback.
  if (!entries_.empty()) {
    const std::int64_t guess = std::int64_t{no} - entries_.front().ParmNo;
    if (guess >= 0 && guess < static_cast<std::int64_t>(entries_.size())) {
      const auto at = entries_.begin() + static_cast<std::ptrdiff_t>(guess);
      if (at->ParmNo == no && (at == entries_.begin() || std::prev(at)->ParmNo < no)) it = at;
    }
  }
  if (it == entries_.end()) {
    it = std::lower_bound(entries_.begin(), entries_.end(), no,
                          [](const ParmEntry& e, std::int32_t n) { return e.ParmNo < n; });
  }
  if (it == entries_.end() || it->ParmNo != no) {
    error_ = kEntryNotFound;
    return false;
  }
  buffer_ = *it;
  error_ = {};
  return true;
}

}  // namespace morwick
