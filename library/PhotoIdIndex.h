#pragma once
// Image id -> photo number for the loaded photo table, built once after the
// image records are read. For an id that several photos share it gives the
// lowest photo number, as the linear search of Module1 does, but unlike that
// search it tells "no such photo" apart from photo 0.
#include <cstdint>
#include <utility>
#include <vector>

class LibraryTables;

class PhotoIdIndex {
 public:
  // Indexes column 0 of the tables' aImageInfo, rows 0 .. its upper bound.
  void Build(const LibraryTables& tables);
  // The lowest photo number with this id, or -1.
  int32_t Find(int32_t id) const;
  bool Empty() const { return dense_.empty() && sorted_.empty(); }

 private:
  // Ids a device hands out lie close together: then a table by id less the
  // lowest one, else (id, photo) pairs sorted for a binary search.
  int64_t lowest_ = 0;
  std::vector<int32_t> dense_;
  std::vector<std::pair<int32_t, int32_t>> sorted_;
};
