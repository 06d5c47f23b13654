#include "framework/paint/PictureAllocator_p.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/PageMemory.h"
#include "framework/paint/Picture.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {

// Large pixel buffers are kept for the next picture of about the same size:
// a decoder makes a frame and a scaled copy per photo, and handing that
// memory back to the system only to fault fresh pages in again costs more
// than the decoding.
// The head of a block of packed pictures: how many hold it, and its size.
struct Block {
  std::atomic<int> pictures;
  size_t bytes;
};
static_assert(sizeof(Block) <= 64, "a block's head fits its line");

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

// Small pictures made in numbers (a library's thumbnails, ten thousand and
// more) side by side in blocks of one huge page: one fault per block
// instead of one per page or two of pixels, no heap bookkeeping per picture,
// and the block goes as a whole once its last picture goes. Told how many
// pictures are coming, the last block is only as large as they need (a small
// library takes no huge page). A huge block whose pictures have all gone is
// kept for the next ones (a library loaded again), its pages left to the
// system to take back when it needs them: memory new to a process costs far
// more than writing over memory it has.
class PackedPixels {
 public:
  static constexpr size_t kBlock = PageMemory::kHugePage;
  static constexpr size_t kHeader = 64;  // the block's head, in front of its pictures
  static constexpr size_t kKept = 64;    // huge blocks kept at most (128 MiB)

  static PackedPixels& Get() {
    static PackedPixels* packed = new PackedPixels;  // never destroyed: a picture may outlive every static
    return *packed;
  }

  static size_t Rounded(size_t bytes) { return (bytes + 63) & ~size_t(63); }

  // Pixels for bytes and the block they lie in, or null.
  uchar* Take(size_t bytes, Block** owner) {
    bytes = Rounded(bytes);
    if (bytes > kBlock - kHeader) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    if (!current_ || used_ + bytes > current_->bytes) {
      // Announced pictures that fit in less take only what they need.
      const size_t need = kHeader + std::max(expected_, bytes);
      Block* block = NewBlock(expected_ > 0 && need < kBlock ? need : kBlock);
      if (!block) return nullptr;
      if (current_) DropLocked(current_);  // no longer filled: only its pictures hold it
      current_ = block;
      used_ = kHeader;
    }
    expected_ = expected_ > bytes ? expected_ - bytes : 0;
    current_->pictures.fetch_add(1, std::memory_order_relaxed);
    uchar* pixels = reinterpret_cast<uchar*>(current_) + used_;
    used_ += bytes;
    *owner = current_;
    return pixels;
  }

  void Expect(size_t bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    // The block being filled takes the first of them.
    const size_t room = current_ ? current_->bytes - used_ : 0;
    expected_ = bytes > room ? bytes - room : 0;
  }

  static void GiveBack(void* block) { Get().Drop(static_cast<Block*>(block)); }

 private:
  Block* NewBlock(size_t bytes) {
    void* memory = nullptr;
    if (bytes == kBlock && !kept_.empty()) {
      memory = kept_.back();
      kept_.pop_back();
    } else {
      bytes = bytes == kBlock ? kBlock : PageMemory::Capacity(bytes);
      memory = PageMemory::Allocate(bytes);
    }
    return memory ? new (memory) Block{{1}, bytes} : nullptr;
  }

  void Drop(Block* block) {
    if (block->pictures.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    std::lock_guard<std::mutex> lock(mu_);
    Release(block);
  }

  void DropLocked(Block* block) {
    if (block->pictures.fetch_sub(1, std::memory_order_acq_rel) == 1) Release(block);
  }

  void Release(Block* block) {
    const size_t bytes = block->bytes;
    block->~Block();
    if (bytes == kBlock && kept_.size() < kKept) {
      // Its pages may go back to the system meanwhile; written again, they are ours.
      ::madvise(block, kBlock, MADV_FREE);
      kept_.push_back(block);
      return;
    }
    PageMemory::Release(block, bytes);
  }

  std::mutex mu_;
  Block* current_ = nullptr;  // the block being filled, held once for that
  size_t used_ = 0;
  size_t expected_ = 0;       // bytes the pictures announced and not yet made still need
  std::vector<void*> kept_;   // huge blocks no picture holds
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

QImage NewPackedImage(int w, int h) {
  if (w <= 0 || h <= 0) return QImage();
  Block* block = nullptr;
  if (uchar* pixels = PackedPixels::Get().Take(size_t(w) * size_t(h) * 4, &block)) {
    QImage img(pixels, w, h, qsizetype(w) * 4, QImage::Format_ARGB32, &PackedPixels::GiveBack, block);
    if (!img.isNull()) return img;
    PackedPixels::GiveBack(block);
  }
  return NewImage(w, h, false);
}

}  // namespace internal

Ref<Picture> Picture::NewUninitializedPacked(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  QImage img = internal::NewPackedImage(width, height);
  if (img.isNull()) return nullptr;
  return internal::PictureFromImage(std::move(img));
}

void Picture::ExpectPacked(int count, int width, int height) {
  if (count <= 0 || width <= 0 || height <= 0) {
    PackedPixels::Get().Expect(0);
    return;
  }
  PackedPixels::Get().Expect(size_t(count) * PackedPixels::Rounded(size_t(width) * size_t(height) * 4));
}

Ref<Picture> Picture::NewUninitialized(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  QImage img = internal::NewImage(width, height, false);
  if (img.isNull()) return nullptr;
  return internal::PictureFromImage(std::move(img));
}

}  // namespace fw
