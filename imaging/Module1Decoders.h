#pragma once
// Decoders of the raw pixel slots a device stores for each photo (thumbnails,
// screen image, TV output). Which decoder a slot takes is its row of the table
// of stored formats (imaging/StoredFormatTable.h), or for the TV output its
// content (TVLayoutFor).
//
// Every decoder checks its block once and returns nil instead of reading past
// its end; a new picture is opaque, 32 bits per pixel, owned by the caller.
// The decoders keep no state, so any cooperative thread may call them; they
// yield to the other threads as they go, about once per row.
#include <cstdint>

#include "framework/core/MemoryBlock.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"

namespace Module1 {

// --- RGB slots, row after row ----------------------------------------------
// 16-bit words in the block's byte order; width x height x 2 bytes.
fw::Ref<fw::Picture> DrawRGB565(const fw::MemoryBlock& block, int32_t width, int32_t height);
// 5-6-5 stored column by column from the right-most column: the stored raster
// is height pixels wide and width rows high, shown turned clockwise.
fw::Ref<fw::Picture> DrawRGB565_90(const fw::MemoryBlock& block, int32_t width, int32_t height);
// x-5-5-5; bit 15 is ignored.
fw::Ref<fw::Picture> DrawRGB555(const fw::MemoryBlock& block, int32_t width, int32_t height);
// Bytes blue, green, red, unused; width x height x 4 bytes.
fw::Ref<fw::Picture> DrawRGB_32BPP(const fw::MemoryBlock& block, int32_t width, int32_t height);

// --- TV-output slots ---------------------------------------------------------
// Packed U Y0 V Y1 groups, even rows first, then odd rows; the frame is then
// cut by the record's padding and scaled narrower (see CropAndScaleTVFrame).
fw::Ref<fw::Picture> DrawUyVy_5g(const fw::MemoryBlock& block, int32_t width, int32_t height, int32_t vPad,
                                 int32_t hPad, int32_t storedHeight, int32_t storedWidth);
// Planar 4:2:0: luma at 0, Cb at 345600, Cr at 432000, chroma rows of 360.
fw::Ref<fw::Picture> DrawUyVy_Nano07(const fw::MemoryBlock& block, int32_t width, int32_t height, int32_t vPad,
                                     int32_t hPad, int32_t storedHeight, int32_t storedWidth);
// The first length bytes as a JPEG file; nil when nothing decodes. Only cut by
// the padding, never scaled; width and height do not matter.
fw::Ref<fw::Picture> DrawJPEG_Nano08(const fw::MemoryBlock& block, int32_t width, int32_t height, int32_t length,
                                     int32_t vPad, int32_t hPad, int32_t storedHeight, int32_t storedWidth);

// The row step of DrawRGB565 for little-endian words: n words at src as
// opaque pixels at out. For callers that decode into a picture of their own.
void DrawRGB565Row(const uint8_t* src, uint32_t* out, int32_t n);
// The same for DrawRGB555.
void DrawRGB555Row(const uint8_t* src, uint32_t* out, int32_t n);

// v clamped to 0..255.
int32_t Clip(int32_t v);

// The two frame decoders without their cut and scale: width x height, nil when
// the block is too short or a size is not positive.
fw::Ref<fw::Picture> DecodeUyVyInterlaced(const fw::MemoryBlock& block, int32_t width, int32_t height);
fw::Ref<fw::Picture> DecodeUyVyPlanar(const fw::MemoryBlock& block, int32_t width, int32_t height);

// The rectangle left hPad, top vPad, width storedWidth - hPad, height
// storedHeight - vPad of the picture. A negative padding cuts nothing at its
// edge and the rectangle is clipped to the picture; nil when nothing is left.
fw::Ref<fw::Picture> CropPadding(const fw::Picture& pic, int32_t vPad, int32_t hPad, int32_t storedHeight,
                                 int32_t storedWidth);
// A decoded frame as the TV-output version shows it: with padding, the cut
// scaled to trunc(cut width / 1.0975) x cut height; without, 656 x 480.
fw::Ref<fw::Picture> CropAndScaleTVFrame(const fw::Picture& frame, int32_t vPad, int32_t hPad, int32_t storedHeight,
                                         int32_t storedWidth);

// --- Choosing the TV-output decoder ------------------------------------------------
// (the other versions are chosen by their rows in imaging/StoredFormatTable.h)

// How a TV-output slot is stored.
enum class TVLayout { JPEG, Planar, Interlaced };

// True when bytes 6..10 are "JFIF" and a zero byte.
bool StartsWithJFIF(const fw::MemoryBlock& block);
// JPEG when the block says so; else planar when the photo's screen image is
// 307200 bytes or its thumbnail 8192 bytes; else interlaced.
TVLayout TVLayoutFor(const fw::MemoryBlock& block, int32_t screenByteSize, int32_t thumbByteSize);

}  // namespace Module1
