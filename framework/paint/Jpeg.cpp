#include "framework/paint/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "framework/paint/Picture.h"

namespace fw {

namespace {

// Pictures past this many pixels are refused before anything is allocated:
// a few bytes of header can claim 65535 x 65535.
constexpr uint64_t kMaxPixels = 200ull * 1000 * 1000;
// A progressive file can be made of endless tiny scans; real ones have a few dozen.
constexpr int kMaxScans = 1000;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE kArgbWords = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kArgbWordsIn = JCS_EXT_XRGB;
#else
// 0xAARRGGBB words lie in memory as B, G, R, A.
constexpr J_COLOR_SPACE kArgbWords = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kArgbWordsIn = JCS_EXT_BGRX;
#endif

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool warningsAreFatal = false;
};

void OnFatal(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Level -1 is a warning about damaged data; it is fatal unless damage is allowed.
  if (level < 0) {
    err->pub.num_warnings++;
    if (err->warningsAreFatal) std::longjmp(err->jump, 1);
  }
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
      cinfo->err->msg_code = JERR_NOTIMPL;
      cinfo->err->error_exit(cinfo);
    }
  }
}

// The state one decode shares with its error handler; everything that
// changes after setjmp lives here, not in registers.
struct DecodeJob {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  Picture* picture = nullptr;
  volatile int rowsDone = 0;
  volatile int width = 0;
  volatile int height = 0;
  volatile bool started = false;
  bool cmyk = false;
  std::vector<JSAMPLE>* cmykRow = nullptr;
};

// Inverted CMYK (as Adobe writes it) to an opaque ARGB word.
uint32_t CmykToArgb(const JSAMPLE* p, bool inverted) {
  unsigned c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) {
    c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
  }
  unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Step one: header and size. Returns false when there is no picture to make.
bool ReadHeader(DecodeJob& job, const std::string& data) {
  if (setjmp(job.err.jump)) return false;
  jpeg_mem_src(&job.cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  job.width = static_cast<int>(job.cinfo.image_width);
  job.height = static_cast<int>(job.cinfo.image_height);
  return true;
}

// Step two: the rows, into the picture made between the steps. Returns
// false when decoding stopped early.
bool ReadRows(DecodeJob& job) {
  if (setjmp(job.err.jump)) return false;
  J_COLOR_SPACE in = job.cinfo.jpeg_color_space;
  job.cmyk = in == JCS_CMYK || in == JCS_YCCK;
  job.cinfo.out_color_space = job.cmyk ? JCS_CMYK : kArgbWords;
  job.cinfo.scale_num = job.cinfo.scale_denom = 1;
  if (!jpeg_start_decompress(&job.cinfo)) return false;
  job.started = true;
  if (static_cast<int>(job.cinfo.output_width) != job.width || static_cast<int>(job.cinfo.output_height) != job.height)
    return false;
  RGBSurface& surface = job.picture->RGBSurface();
  const bool inverted = job.cinfo.saw_Adobe_marker;
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    int y = static_cast<int>(job.cinfo.output_scanline);
    uint32_t* row = surface.Row(y);
    JSAMPROW target = job.cmyk ? job.cmykRow->data() : reinterpret_cast<JSAMPROW>(row);
    if (jpeg_read_scanlines(&job.cinfo, &target, 1) != 1) return false;
    if (job.cmyk) {
      for (int x = 0; x < job.width; ++x) row[x] = CmykToArgb(job.cmykRow->data() + 4 * x, inverted);
    }
    job.rowsDone = y + 1;
  }
  jpeg_finish_decompress(&job.cinfo);
  return true;
}

}  // namespace

bool JPEGImporter::Import() {
  Picture = nullptr;
  Width = Height = 0;
  if (Data.size() < 4) return false;

  DecodeJob job;
  jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnFatal;
  job.err.pub.emit_message = OnMessage;
  job.err.warningsAreFatal = !AllowDamaged;
  job.cinfo.err = &job.err.pub;
  jpeg_create_decompress(&job.cinfo);
  job.progress.progress_monitor = OnProgress;
  job.cinfo.progress = &job.progress;

  Ref<fw::Picture> pic;
  std::vector<JSAMPLE> cmykRow;
  bool ok = ReadHeader(job, Data);
  if (ok) {
    uint64_t pixels = static_cast<uint64_t>(job.width) * static_cast<uint64_t>(job.height);
    ok = job.width > 0 && job.height > 0 && pixels <= kMaxPixels &&
         (MaxPixels <= 0 || pixels <= static_cast<uint64_t>(MaxPixels));
  }
  if (ok) {
    pic = std::make_shared<fw::Picture>(job.width, job.height);
    ok = pic->Width() == job.width && pic->Height() == job.height;  // the pixels could not be had
  }
  if (ok) {
    cmykRow.resize(static_cast<size_t>(job.width) * 4);
    job.cmykRow = &cmykRow;
    job.picture = pic.get();
    bool complete = ReadRows(job);
    if (!complete) {
      // Keep the rows that decoded, as the decoder does for a cut-off file
      // (mid-grey below them); without them there is no picture.
      ok = AllowDamaged && job.rowsDone > 0;
      if (ok) {
        for (int y = job.rowsDone; y < job.height; ++y) {
          uint32_t* row = pic->RGBSurface().Row(y);
          for (int x = 0; x < job.width; ++x) row[x] = 0xFF808080u;
        }
      }
    }
  }
  jpeg_destroy_decompress(&job.cinfo);
  if (!ok) return false;
  Width = job.width;
  Height = job.height;
  Picture = std::move(pic);
  return true;
}

namespace {

struct EncodeJob {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool Encode(EncodeJob& job, const fw::Picture& pic, int quality) {
  if (setjmp(job.err.jump)) return false;
  jpeg_mem_dest(&job.cinfo, &job.buffer, &job.size);
  job.cinfo.image_width = static_cast<JDIMENSION>(pic.Width());
  job.cinfo.image_height = static_cast<JDIMENSION>(pic.Height());
  job.cinfo.input_components = 4;
  job.cinfo.in_color_space = kArgbWordsIn;
  jpeg_set_defaults(&job.cinfo);
  jpeg_set_quality(&job.cinfo, quality, TRUE);
  job.cinfo.write_JFIF_header = TRUE;
  job.cinfo.density_unit = 1;  // dots per inch
  job.cinfo.X_density = 72;
  job.cinfo.Y_density = 72;
  jpeg_start_compress(&job.cinfo, TRUE);
  const RGBSurface& surface = pic.RGBSurface();
  while (job.cinfo.next_scanline < job.cinfo.image_height) {
    // The compressor only reads the row.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(surface.Row(static_cast<int>(job.cinfo.next_scanline))));
    jpeg_write_scanlines(&job.cinfo, &row, 1);
  }
  jpeg_finish_compress(&job.cinfo);
  return true;
}

}  // namespace

std::string JPEGExporter::Export(const fw::Picture& pic) const {
  if (pic.Width() <= 0 || pic.Height() <= 0) return std::string();
  int quality = Quality < 1 ? 1 : (Quality > 100 ? 100 : Quality);
  EncodeJob job;
  jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnFatal;
  job.err.pub.emit_message = OnMessage;
  job.cinfo.err = &job.err.pub;
  jpeg_create_compress(&job.cinfo);
  bool ok = Encode(job, pic, quality);
  jpeg_destroy_compress(&job.cinfo);
  std::string out;
  if (ok && job.buffer) out.assign(reinterpret_cast<const char*>(job.buffer), job.size);
  std::free(job.buffer);
  return out;
}

}  // namespace fw
