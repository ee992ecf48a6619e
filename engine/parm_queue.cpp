#include "parm_queue.h"

#include <algorithm>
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
  auto it = std::lower_bound(entries_.begin(), entries_.end(), buffer_.ParmNo,
                             [](const ParmEntry& e, std::int32_t no) { return e.ParmNo < no; });
  if (it == entries_.end() || it->ParmNo != buffer_.ParmNo) {
    error_ = kEntryNotFound;
    return false;
  }
  buffer_ = *it;
  error_ = {};
  return true;
}

}  // namespace morwick
