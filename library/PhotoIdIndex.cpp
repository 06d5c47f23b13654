#include "library/PhotoIdIndex.h"

#include <algorithm>

#include "framework/core/Thread.h"
#include "library/LibraryTables.h"

void PhotoIdIndex::Build(const LibraryTables& tables) {
  dense_.clear();
  sorted_.clear();
  const int64_t last = tables.aImageInfo.UBound(1);
  if (last < 0) return;
  sorted_.reserve(static_cast<size_t>(last + 1));
  for (int64_t i = 0; i <= last; ++i) {
    sorted_.emplace_back(static_cast<int32_t>(tables.aImageInfo(i, 0)), static_cast<int32_t>(i));
    fw::Thread::YieldPoint();
  }
  const auto [low, high] = std::minmax_element(sorted_.begin(), sorted_.end());
  const int64_t span = int64_t{high->first} - low->first + 1;
  if (span <= 4 * static_cast<int64_t>(sorted_.size()) + 64) {
    lowest_ = low->first;
    dense_.assign(static_cast<size_t>(span), -1);
    // Rows in ascending order, so the first one seen of an id is the lowest.
    for (const auto& [id, photo] : sorted_) {
      int32_t& slot = dense_[static_cast<size_t>(id - lowest_)];
      if (slot < 0) slot = photo;
    }
    sorted_.clear();
    sorted_.shrink_to_fit();
    return;
  }
  // Pairs order by id, then by photo number: the first of an id is the lowest.
  if (!std::is_sorted(sorted_.begin(), sorted_.end())) std::sort(sorted_.begin(), sorted_.end());
}

int32_t PhotoIdIndex::Find(int32_t id) const {
  if (!dense_.empty()) {
    const int64_t at = int64_t{id} - lowest_;
    return at >= 0 && at < static_cast<int64_t>(dense_.size()) ? dense_[static_cast<size_t>(at)] : -1;
  }
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(id, INT32_MIN));
  return it != sorted_.end() && it->first == id ? it->second : -1;
}
