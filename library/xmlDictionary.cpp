/*
 * Keeps entries in the order their keys first came, with index_ mapping each folded key to a
 * position that stays valid because no entry is removed here.
 */
#include "library/xmlDictionary.h"

#include "framework/core/CaseBlind.h"

bool xmlDictionary::HasKey(const std::string& key) const { return index_.count(fw::FoldedCase(key)) != 0; }

// The reference points into entries_, so adding a new key later may invalidate it.
const PlistValue& xmlDictionary::Value(const std::string& key) const {
  static const PlistValue kNone;
  auto it = index_.find(fw::FoldedCase(key));
  return it == index_.end() ? kNone : entries_[it->second].second;
}

void xmlDictionary::SetValue(const std::string& key, PlistValue value) {
  // A key already present keeps its position and first spelling; only its value changes.
  auto [it, added] = index_.emplace(fw::FoldedCase(key), entries_.size());
  if (added)
    entries_.emplace_back(key, std::move(value));
  else
    entries_[it->second].second = std::move(value);
}

std::vector<std::string> xmlDictionary::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& e : entries_) keys.push_back(e.first);
  return keys;
}

std::vector<PlistValue> xmlDictionary::Values() const {
  std::vector<PlistValue> values;
  values.reserve(entries_.size());
  for (const auto& e : entries_) values.push_back(e.second);
  return values;
}
