#pragma once
// One dict or array of a property list: keyed entries and unkeyed items in
// document order. Nested containers are xmlDictionary objects of their own,
// shared by reference; the tree lives as long as the caller holds its root.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "framework/core/Date.h"
#include "framework/core/Object.h"

class xmlDictionary;
class plistBase64dataEntry;

// A value of a property list: none, integer (32-bit when it fits, else
// 64-bit), real, string, Boolean, date, data or a nested container.
using PlistValue = std::variant<std::monostate, int32_t, int64_t, double, std::string, bool, fw::Date,
                                fw::Ref<plistBase64dataEntry>, fw::Ref<xmlDictionary>>;

class xmlDictionary {
 public:
  // An "array" element, or a dict that holds unkeyed items.
  bool isArray = false;
  // The unkeyed items, in document order.
  std::vector<PlistValue> arrayItem;

  // Keys compare without regard to ASCII letter case (device identifiers
  // come in either case). A key set twice holds its later value.
  bool HasKey(const std::string& key) const;
  // The value under key; none when there is no such key.
  const PlistValue& Value(const std::string& key) const;
  void SetValue(const std::string& key, PlistValue value);
  // The keys and the values, position by position in the same order (the
  // order in which the keys first came).
  std::vector<std::string> Keys() const;
  std::vector<PlistValue> Values() const;
  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty() && arrayItem.empty(); }

 private:
  std::vector<std::pair<std::string, PlistValue>> entries_;
  std::unordered_map<std::string, size_t> index_;  // folded key -> entry
};
