#pragma once
// The program's arrays: 0-based with inclusive upper bounds (UBound -1 is
// empty), sized by Redim, which keeps what fits and fills new elements with
// the default; an index outside the bounds raises OutOfBoundsException.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "framework/core/Exceptions.h"

namespace fw {

template <class T>
class Array {
 public:
  Array() = default;
  explicit Array(int64_t ubound) { Redim(ubound); }

  int64_t UBound() const { return static_cast<int64_t>(data_.size()) - 1; }
  int64_t Count() const { return static_cast<int64_t>(data_.size()); }
  void Redim(int64_t ubound) { data_.resize(ubound < 0 ? 0 : static_cast<size_t>(ubound + 1)); }
  void Append(const T& v) { data_.push_back(v); }

  T& operator()(int64_t i) { return data_[Index(i)]; }
  const T& operator()(int64_t i) const { return data_[Index(i)]; }
  T& operator[](int64_t i) { return data_[Index(i)]; }
  const T& operator[](int64_t i) const { return data_[Index(i)]; }
  // Entry i, or fallback where the array has none (for readers of tables a
  // load may have left shorter than they claim).
  T ValueOr(int64_t i, T fallback = T{}) const {
    return i >= 0 && i < static_cast<int64_t>(data_.size()) ? data_[static_cast<size_t>(i)] : fallback;
  }

  auto begin() { return data_.begin(); }
  auto end() { return data_.end(); }
  auto begin() const { return data_.begin(); }
  auto end() const { return data_.end(); }

 private:
  size_t Index(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(data_.size()))
      throw OutOfBoundsException("array index " + std::to_string(i) + " outside 0.." + std::to_string(UBound()));
    return static_cast<size_t>(i);
  }
  std::deque<T> data_;  // a deque, so that Array<bool> hands out bool&
};

// Two dimensions, (row, column). Redim discards the contents.
template <class T>
class Array2D {
 public:
  Array2D() = default;
  Array2D(Array2D&&) = default;
  Array2D& operator=(Array2D&&) = default;
  Array2D(int64_t ubound1, int64_t ubound2) { Redim(ubound1, ubound2); }

  // dimension 1 is rows, 2 is columns.
  int64_t UBound(int dimension = 1) const { return (dimension == 1 ? rows_ : cols_) - 1; }
  void Redim(int64_t ubound1, int64_t ubound2) {
    rows_ = ubound1 < 0 ? 0 : ubound1 + 1;
    cols_ = ubound2 < 0 ? 0 : ubound2 + 1;
    data_ = std::make_unique<T[]>(static_cast<size_t>(rows_ * cols_));
  }

  T& operator()(int64_t r, int64_t c) { return data_[Index(r, c)]; }
  const T& operator()(int64_t r, int64_t c) const { return data_[Index(r, c)]; }
  // Cell (r, c), or fallback outside the array.
  T ValueOr(int64_t r, int64_t c, T fallback = T{}) const {
    return r >= 0 && r < rows_ && c >= 0 && c < cols_ ? data_[static_cast<size_t>(r * cols_ + c)] : fallback;
  }

 private:
  size_t Index(int64_t r, int64_t c) const {
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_)
      throw OutOfBoundsException("array index (" + std::to_string(r) + ", " + std::to_string(c) + ") outside (" +
                                 std::to_string(rows_ - 1) + ", " + std::to_string(cols_ - 1) + ")");
    return static_cast<size_t>(r * cols_ + c);
  }
  int64_t rows_ = 0, cols_ = 0;
  std::unique_ptr<T[]> data_;
};

}  // namespace fw
