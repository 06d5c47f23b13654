#pragma once
// Live handles of one kind. A handle is a number handed out as an opaque
// pointer: it is only ever looked up, never dereferenced, and no number is
// handed out twice, so a stale, foreign or mistyped pointer finds nothing.
// Not locked: the owner guards it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A number no handle of either backend had before; never 0.
uint64_t NextHandleNumber();

template <class T>
class HandleTable {
 public:
  static uint64_t Number(const void* handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }
  template <class H>
  static H* As(uint64_t number) {
    return reinterpret_cast<H*>(static_cast<uintptr_t>(number));
  }

  uint64_t Add(std::shared_ptr<T> object) {
    const uint64_t number = NextHandleNumber();
    items_.emplace(number, std::move(object));
    return number;
  }
  // Null when the handle is not a live one of this table.
  std::shared_ptr<T> Find(uint64_t number) const {
    auto it = items_.find(number);
    return it == items_.end() ? nullptr : it->second;
  }
  std::shared_ptr<T> Find(const void* handle) const { return Find(Number(handle)); }
  bool Contains(const void* handle) const { return items_.count(Number(handle)) != 0; }
  // Removes the handle; the object lives on while someone holds it.
  std::shared_ptr<T> Take(uint64_t number) {
    auto it = items_.find(number);
    if (it == items_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    items_.erase(it);
    return object;
  }
  std::shared_ptr<T> Take(const void* handle) { return Take(Number(handle)); }
  // Removes every handle whose object satisfies pred.
  template <class P>
  std::vector<std::shared_ptr<T>> TakeIf(P pred) {
    std::vector<std::shared_ptr<T>> taken;
    for (auto it = items_.begin(); it != items_.end();) {
      if (pred(*it->second)) {
        taken.push_back(std::move(it->second));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }
  // f(number, object) for every live handle.
  template <class F>
  void ForEach(F f) const {
    for (const auto& [number, object] : items_) f(number, object);
  }
  bool Empty() const { return items_.empty(); }

 private:
  std::unordered_map<uint64_t, std::shared_ptr<T>> items_;
};
