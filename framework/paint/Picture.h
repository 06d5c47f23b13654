#pragma once
// A 32-bit picture. The Mask is made on first use: black opaque, white
// transparent, grey partly transparent.
#include <memory>
#include <string>

#include "framework/core/Object.h"
#include "framework/paint/RGBSurface.h"

namespace fw {

class FolderItem;
class Graphics;

class Picture {
 public:
  // A new picture, white and opaque.
  Picture(int width, int height, int depth = 32);
  // A new picture whose pixels are left unset, for a caller that writes every
  // pixel of every row itself; nil when the size is not positive or the
  // memory cannot be had.
  static Ref<Picture> NewUninitialized(int width, int height);
  // The same for one of many small pictures made together (a library's
  // thumbnails): their pixels are packed side by side into large shared
  // blocks, each given back when the last of its pictures goes.
  static Ref<Picture> NewUninitializedPacked(int width, int height);
  // Says that count packed pictures of width x height are coming, so that
  // their blocks are sized for them; 0 takes it back.
  static void ExpectPacked(int count, int width, int height);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int Width() const;
  int Height() const;
  int Depth() const { return 32; }

  fw::RGBSurface& RGBSurface() { return surface_; }
  const fw::RGBSurface& RGBSurface() const { return surface_; }
  fw::Graphics& Graphics();

  // The mask, same size, created black (fully opaque) on first use.
  Ref<Picture> Mask();
  bool HasMask() const { return mask_ != nullptr; }

  // A new picture resampled smoothly to exactly width x height (area
  // average where it shrinks, linear where it grows); the mask is scaled
  // along. Nil when a size is not positive or this picture is empty.
  Ref<Picture> Scaled(int width, int height) const;
  // The same pixels written into target at (left, top), over what was there,
  // without a new picture (the mask is not drawn). False, and target left as
  // it was, when a size is not positive or the rectangle does not lie inside
  // target.
  bool ScaleInto(Picture& target, int left, int top, int width, int height) const;
  // A new picture of the rectangle, clipped to this picture; nil when nothing is left.
  Ref<Picture> Cropped(int left, int top, int width, int height) const;
  // A copy with the mask applied as alpha.
  Ref<Picture> Copy() const;

  // Reads a PNG or JPEG file; nil when the file is missing or no picture.
  static Ref<Picture> Open(const FolderItem& file);
  // Makes the platform's picture readers ready now (their plug-ins loaded)
  // rather than when the first picture or control needs one.
  static void PrepareReaders();
  static Ref<Picture> FromEncoded(const std::string& bytes);
  // Writes PNG; false on failure.
  bool SaveAsPNG(const FolderItem& file) const;

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 protected:
  explicit Picture(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
  fw::RGBSurface surface_;
  Ref<Picture> mask_;
  std::unique_ptr<fw::Graphics> graphics_;
};

}  // namespace fw
