/*
 * Copies a C list's strings into owned pairs and hands them out through a forward-only cursor.
 */
#include "mobiledevice/KeyValueList.h"

KeyValueList::Pairs KeyValueList::FromList(char** list) {
  Pairs pairs;
  if (!list) return pairs;
  for (size_t i = 0; list[i] && list[i + 1]; i += 2) pairs.emplace_back(list[i], list[i + 1]);
  return pairs;
}

void KeyValueList::Next(const char** key, const char** value) {
  // next_ stays put here, so every further call gives nulls again.
  if (next_ >= pairs_.size()) {
    *key = nullptr;
    *value = nullptr;
    return;
  }
  *key = pairs_[next_].first.c_str();
  *value = pairs_[next_].second.c_str();
  ++next_;
}
