/*
 * Searches the piece for a tag that Find did not meet right at from, turning npos into -1.
 */
#include "library/RecordCursor.h"

#include <algorithm>

#include "framework/core/SplitMBS.h"

int64_t RecordCursor::FindFurther(std::string_view tag, int64_t from) const {
  if (from < 0) from = 0;
  size_t at = fw::SplitMBS::Find(bytes_, tag, static_cast<size_t>(std::min<int64_t>(from, Size() + 1)));
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}
