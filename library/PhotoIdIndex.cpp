#include "library/PhotoIdIndex.h"

#include "framework/Thread.h"
#include "library/Module1.h"

void PhotoIdIndex::Build() {
  index_.clear();
  const int64_t last = Module1::aImageInfo.UBound(1);
  index_.reserve(static_cast<size_t>(last + 1));
  for (int64_t i = 0; i <= last; ++i) {
    // emplace keeps the first, that is the lowest, photo number of an id.
    index_.emplace(static_cast<int32_t>(Module1::aImageInfo(i, 0)), static_cast<int32_t>(i));
    fw::Thread::YieldPoint();
  }
}

int32_t PhotoIdIndex::Find(int32_t id) const {
  auto it = index_.find(id);
  return it == index_.end() ? -1 : it->second;
}
