#include "framework/PictureAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/Picture.h"
#include "framework/QtBridge.h"

namespace fw {

namespace {

// Large pixel buffers are kept for the next picture of about the same size:
// a decoder makes a frame and a scaled copy per photo, and handing that
// memory back to the system only to fault fresh pages in again costs more
// than the decoding.
class PixelPool {
 public:
  static constexpr size_t kFrom = 256 * 1024;  // smaller buffers come from the heap as usual
  static constexpr size_t kKeeps = 32u << 20;  // bytes held while unused
  static constexpr size_t kBuffers = 8;
  static constexpr size_t kHeader = 64;        // the capacity, in front of the pixels

  // Never destroyed: a picture may outlive every static.
  static PixelPool& Get() {
    static PixelPool* pool = new PixelPool;
    return *pool;
  }

  // Pixels for `bytes`, or null; the block to give back is at pixels - kHeader.
  uchar* Take(size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      size_t best = free_.size();
      for (size_t i = 0; i < free_.size(); ++i)
        if (Capacity(free_[i]) >= bytes && Capacity(free_[i]) - bytes <= bytes / 4 &&
            (best == free_.size() || Capacity(free_[i]) < Capacity(free_[best])))
          best = i;
      if (best < free_.size()) {
        uchar* block = free_[best];
        kept_ -= Capacity(block);
        free_.erase(free_.begin() + static_cast<ptrdiff_t>(best));
        return block + kHeader;
      }
    }
    const size_t capacity = (bytes + 63) & ~size_t(63);
    auto* block = static_cast<uchar*>(std::aligned_alloc(64, capacity + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &capacity, sizeof capacity);
    return block + kHeader;
  }

  static void GiveBack(void* block) { Get().Give(static_cast<uchar*>(block)); }

 private:
  static size_t Capacity(const uchar* block) {
    size_t c;
    std::memcpy(&c, block, sizeof c);
    return c;
  }

  void Give(uchar* block) {
    const size_t capacity = Capacity(block);
    std::vector<uchar*> drop;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (capacity <= kKeeps) {
        // The oldest make room.
        while (!free_.empty() && (free_.size() >= kBuffers || kept_ + capacity > kKeeps)) {
          kept_ -= Capacity(free_.front());
          drop.push_back(free_.front());
          free_.erase(free_.begin());
        }
        free_.push_back(block);
        kept_ += capacity;
      } else {
        drop.push_back(block);
      }
    }
    for (uchar* b : drop) std::free(b);
  }

  std::mutex mu_;
  std::vector<uchar*> free_;  // oldest first
  size_t kept_ = 0;
};

}  // namespace

namespace internal {

QImage NewImage(int w, int h, bool white) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  QImage img;
  if (bytes >= PixelPool::kFrom && bytes <= (size_t(1) << 30)) {
    if (uchar* pixels = PixelPool::Get().Take(bytes))
      img = QImage(pixels, w, h, qsizetype(w) * 4, QImage::Format_ARGB32, &PixelPool::GiveBack, pixels - PixelPool::kHeader);
  } else {
    img = QImage(w, h, QImage::Format_ARGB32);
  }
  if (white && !img.isNull()) img.fill(0xFFFFFFFFu);
  return img;
}

}  // namespace internal

Ref<Picture> Picture::NewUninitialized(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  QImage img = internal::NewImage(width, height, false);
  if (img.isNull()) return nullptr;
  return internal::PictureFromImage(std::move(img));
}

}  // namespace fw
