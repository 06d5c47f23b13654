/* write_gpod_libraries <folder>: writes one disk-mode iPod volume per model
 * into <folder>/<model>/, each with a photo library written by libgpod, so
 * that the reader is tried on files that another program wrote.
 *
 * Every volume holds the same four photos (solid red, solid green in
 * portrait, solid blue, and quarters: red top left, green top right, blue
 * bottom left, white bottom right, which show any turn or mirroring) and two
 * albums. In each volume, <folder>/<model>/expected.txt lists what was
 * written, read back from the written Photo Database by walking its records
 * by their lengths:
 *
 *   model <folder name> <model number> <libgpod's generation name>
 *   photos <count>
 *   photo <index> <id> <colour rrggbb or "quarters"> <source width> <source height>
 *   version <photo index> <format id> <offset> <byte size> <width> <height>
 *           <vertical padding> <horizontal padding> <byte size at 40> <path>
 *   albums <count>
 *   album <index> <type> <photo count> <photo ids, comma-separated or "-"> <name>
 *   file <format id> <byte size>
 *   ithmb <name> <byte length>
 *
 * Paths are written as stored (":Thumbs:F1009_1.ithmb"). Dates are fixed and
 * the few bytes libgpod leaves unset are zeroed, so two runs write the same
 * bytes. */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gpod/itdb.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Model {
  const char *folder;
  const char *number; /* ModelNumStr as the SysInfo file gives it */
};

/* One model of each generation that libgpod writes photos for. */
static const struct Model kModels[] = {
    {"photo", "xA079"},       /* iPod photo (4G colour) */
    {"video-5g", "xA002"},    /* iPod video */
    {"video-5.5g", "xA444"},  /* iPod video, late 2006 */
    {"nano-1g", "xA350"},
    {"nano-2g", "xA477"},
    {"nano-3g", "xA978"},
    {"nano-4g", "xB480"},
    {"nano-5g", "xC027"},
    {"classic-1", "xB029"},   /* 80 GB */
    {"classic-2", "xB565"},   /* 120 GB */
    {"classic-3", "xC293"},   /* 160 GB, 2009 */
    {"touch-1g", "xA623"},
    {"iphone-1", "xA501"},
};

struct Photo {
  uint32_t rgb; /* unused with quarters set */
  int quarters;
  int width, height;
};

static const struct Photo kPhotos[] = {
    {0xFF0000, 0, 640, 480},
    {0x00FF00, 0, 480, 640},
    {0x0000FF, 0, 640, 480},
    {0, 1, 640, 480},
};
#define PHOTO_COUNT ((int)(sizeof kPhotos / sizeof kPhotos[0]))

/* 2007-06-01 12:00:00 UTC */
static const time_t kPhotoDate = 1180699200;

static void Fail(const char *what, GError *error) {
  fprintf(stderr, "write_gpod_libraries: %s%s%s\n", what, error ? ": " : "", error ? error->message : "");
  exit(1);
}

static GdkPixbuf *MakePixbuf(const struct Photo *p) {
  GdkPixbuf *pix = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, p->width, p->height);
  if (!pix) Fail("no pixbuf", NULL);
  if (!p->quarters) {
    gdk_pixbuf_fill(pix, (p->rgb << 8) | 0xFF);
    return pix;
  }
  static const uint32_t kQuarters[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
  guchar *pixels = gdk_pixbuf_get_pixels(pix);
  const int stride = gdk_pixbuf_get_rowstride(pix);
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      uint32_t c = kQuarters[y >= p->height / 2][x >= p->width / 2];
      guchar *px = pixels + y * stride + x * 3;
      px[0] = (guchar)(c >> 16);
      px[1] = (guchar)(c >> 8);
      px[2] = (guchar)c;
    }
  return pix;
}

static void MakeDirs(const char *path) {
  if (g_mkdir_with_parents(path, 0755) != 0) Fail(path, NULL);
}

static void WriteText(const char *path, const char *text) {
  GError *error = NULL;
  if (!g_file_set_contents(path, text, -1, &error)) Fail(path, error);
}

/* --- Reading the written database back -------------------------------------- */

struct Bytes {
  unsigned char *data;
  size_t size;
};

/* Little-endian fields; a field past the end reads as 0 and marks the walk bad. */
static int gBad;

static uint32_t U32(struct Bytes b, size_t at) {
  if (at + 4 > b.size) {
    gBad = 1;
    return 0;
  }
  const unsigned char *p = b.data + at;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static uint16_t U16(struct Bytes b, size_t at) {
  if (at + 2 > b.size) {
    gBad = 1;
    return 0;
  }
  return (uint16_t)(b.data[at] | (b.data[at + 1] << 8));
}

static int TagAt(struct Bytes b, size_t at, const char *tag) {
  if (at + 4 > b.size || memcmp(b.data + at, tag, 4) != 0) {
    gBad = 1;
    return 0;
  }
  return 1;
}

/* The record at at, cut to its total length (the field at 8). */
static struct Bytes Record(struct Bytes b, size_t at) {
  struct Bytes r = {b.data + at, 0};
  uint32_t length = U32(b, at + 8);
  if (at > b.size || length > b.size - at || length < 12) {
    gBad = 1;
    return r;
  }
  r.size = length;
  return r;
}

/* libgpod pads a string mhod's text to four bytes with whatever its buffer
 * held; those bytes are zeroed, and the file written back, so that two runs
 * write the same bytes. */
static int gPaddingCleared;

/* The text of a string mhod: its length at the header's end, the text 12
 * bytes on; UTF-16LE (encoding 2) is narrowed, as every name here is ASCII. */
static void StringOf(struct Bytes mhod, char *out, size_t cap) {
  out[0] = '\0';
  uint32_t h = U32(mhod, 4);
  uint32_t length = U32(mhod, h);
  uint32_t encoding = U32(mhod, h + 4);
  if (gBad || h + 12 + (size_t)length > mhod.size) {
    gBad = 1;
    return;
  }
  unsigned char *text = mhod.data + h + 12;
  for (size_t k = h + 12 + (size_t)length; k < mhod.size; ++k) {
    gPaddingCleared |= mhod.data[k] != 0;
    mhod.data[k] = 0;
  }
  size_t n = 0;
  if (encoding == 2) {
    for (uint32_t i = 0; i + 1 < length && n + 1 < cap; i += 2) out[n++] = (char)text[i];
  } else {
    for (uint32_t i = 0; i < length && n + 1 < cap; ++i) out[n++] = (char)text[i];
  }
  out[n] = '\0';
}

/* libgpod fills only the first 518400 bytes of a planar 4:2:0 frame's
 * 691200-byte slot and leaves the rest as whatever its buffer held; zeroing
 * that unused tail keeps two runs byte for byte the same. */
enum { kPlanarFrameId = 1067, kPlanarFrameBytes = 720 * 480 * 3 / 2 };

static const char *gVolume;

static void ClearUnusedTail(const char *stored, uint32_t offset, uint32_t size) {
  if (size <= kPlanarFrameBytes) return;
  gchar *relative = g_strdup(stored);
  for (gchar *c = relative; *c; ++c)
    if (*c == ':') *c = G_DIR_SEPARATOR;
  gchar *path = g_build_filename(gVolume, "Photos", relative, NULL);
  FILE *f = fopen(path, "r+b");
  if (!f || fseek(f, (long)offset + kPlanarFrameBytes, SEEK_SET) != 0) Fail(path, NULL);
  static const unsigned char kZeros[4096];
  for (uint32_t left = size - kPlanarFrameBytes; left > 0;) {
    size_t n = left < sizeof kZeros ? left : sizeof kZeros;
    if (fwrite(kZeros, 1, n, f) != n) Fail(path, NULL);
    left -= (uint32_t)n;
  }
  if (fclose(f) != 0) Fail(path, NULL);
  g_free(path);
  g_free(relative);
}

static void DescribeImage(FILE *out, struct Bytes mhii, int index) {
  uint32_t children = U32(mhii, 12);
  size_t at = U32(mhii, 4);
  for (uint32_t c = 0; c < children && !gBad; ++c) {
    if (!TagAt(mhii, at, "mhod")) break;
    struct Bytes mhod = Record(mhii, at);
    uint16_t type = U16(mhod, 12);
    if (type == 2 || type == 5) {
      size_t n = U32(mhod, 4);
      if (!TagAt(mhod, n, "mhni")) break;
      struct Bytes mhni = Record(mhod, n);
      char path[256] = "-";
      if (U32(mhni, 12) > 0) {
        size_t s = U32(mhni, 4);
        if (TagAt(mhni, s, "mhod")) StringOf(Record(mhni, s), path, sizeof path);
      }
      if (type == 2 && U32(mhni, 16) == kPlanarFrameId) ClearUnusedTail(path, U32(mhni, 20), U32(mhni, 24));
      if (type == 2)
        fprintf(out, "version %d %u %u %u %u %u %d %d %u %s\n", index, U32(mhni, 16), U32(mhni, 20),
                U32(mhni, 24), U16(mhni, 34), U16(mhni, 32), (int16_t)U16(mhni, 28), (int16_t)U16(mhni, 30),
                U32(mhni, 40), path);
      else
        fprintf(out, "original %d %s\n", index, path);
    }
    at += mhod.size;
  }
}

static void DescribeAlbum(FILE *out, struct Bytes mhba, int index) {
  uint32_t mods = U32(mhba, 12), items = U32(mhba, 16);
  char name[256] = "";
  size_t at = U32(mhba, 4);
  for (uint32_t m = 0; m < mods && !gBad; ++m) {
    if (!TagAt(mhba, at, "mhod")) break;
    struct Bytes mhod = Record(mhba, at);
    if (U16(mhod, 12) == 1) StringOf(mhod, name, sizeof name);
    at += mhod.size;
  }
  const unsigned type = mhba.size > 0x1E ? mhba.data[0x1E] : 0;
  fprintf(out, "album %d %u %u ", index, type, items);
  for (uint32_t k = 0; k < items && !gBad; ++k) {
    if (!TagAt(mhba, at, "mhia")) break;
    struct Bytes mhia = Record(mhba, at);
    fprintf(out, "%s%u", k ? "," : "", U32(mhia, 16));
    at += mhia.size;
  }
  fprintf(out, "%s %s\n", items ? "" : "-", name);
}

static void DescribeDatabase(FILE *out, const char *dbPath) {
  gchar *raw = NULL;
  gsize size = 0;
  GError *error = NULL;
  if (!g_file_get_contents(dbPath, &raw, &size, &error)) Fail(dbPath, error);
  struct Bytes db = {(unsigned char *)raw, size};
  gBad = 0;
  gPaddingCleared = 0;
  if (!TagAt(db, 0, "mhfd")) Fail("not a Photo Database", NULL);
  uint32_t sections = U32(db, 20);
  size_t at = U32(db, 4);
  for (uint32_t s = 0; s < sections && !gBad; ++s) {
    if (!TagAt(db, at, "mhsd")) break;
    struct Bytes mhsd = Record(db, at);
    uint16_t type = U16(mhsd, 12);
    size_t list = U32(mhsd, 4);
    uint32_t count = U32(mhsd, list + 8);
    size_t item = list + U32(mhsd, list + 4);
    const char *tags[] = {"mhii", "mhba", "mhif"};
    if (type >= 1 && type <= 3) {
      if (type == 1) fprintf(out, "photos %u\n", count);
      if (type == 2) fprintf(out, "albums %u\n", count);
      for (uint32_t k = 0; k < count && !gBad; ++k) {
        if (!TagAt(mhsd, item, tags[type - 1])) break;
        struct Bytes r = Record(mhsd, item);
        if (type == 1) DescribeImage(out, r, (int)k);
        if (type == 2) DescribeAlbum(out, r, (int)k);
        if (type == 3) fprintf(out, "file %u %u\n", U32(r, 16), U32(r, 20));
        item += r.size;
      }
    }
    at += mhsd.size;
  }
  if (gBad) Fail("the written Photo Database does not walk by its lengths", NULL);
  if (gPaddingCleared && !g_file_set_contents(dbPath, raw, (gssize)size, &error)) Fail(dbPath, error);
  g_free(raw);
}

static int CompareNames(const void *a, const void *b) {
  return strcmp(*(char *const *)a, *(char *const *)b);
}

static void DescribeThumbFiles(FILE *out, const char *thumbs) {
  GDir *dir = g_dir_open(thumbs, 0, NULL);
  if (!dir) return;
  GPtrArray *names = g_ptr_array_new_with_free_func(g_free);
  for (const gchar *n; (n = g_dir_read_name(dir));) g_ptr_array_add(names, g_strdup(n));
  g_dir_close(dir);
  qsort(names->pdata, names->len, sizeof(gpointer), CompareNames);
  for (guint i = 0; i < names->len; ++i) {
    const char *name = g_ptr_array_index(names, i);
    gchar *path = g_build_filename(thumbs, name, NULL);
    GStatBuf st;
    if (g_stat(path, &st) == 0 && S_ISREG(st.st_mode))
      fprintf(out, "ithmb %s %lld\n", name, (long long)st.st_size);
    g_free(path);
  }
  g_ptr_array_free(names, TRUE);
}

/* --- One volume ----------------------------------------------------------------- */

static void WriteVolume(const char *root, const struct Model *model) {
  gchar *volume = g_build_filename(root, model->folder, NULL);
  gchar *device = g_build_filename(volume, "iPod_Control", "Device", NULL);
  gchar *thumbs = g_build_filename(volume, "Photos", "Thumbs", NULL);
  MakeDirs(device);
  MakeDirs(thumbs);
  gchar *sysinfoPath = g_build_filename(device, "SysInfo", NULL);
  gchar *sysinfo = g_strdup_printf("ModelNumStr: %s\n", model->number);
  WriteText(sysinfoPath, sysinfo);

  Itdb_PhotoDB *db = itdb_photodb_create(volume);
  if (!db) Fail("itdb_photodb_create failed", NULL);
  if (!itdb_device_supports_photo(db->device)) Fail(model->number, NULL);

  Itdb_Artwork *photos[PHOTO_COUNT];
  for (int i = 0; i < PHOTO_COUNT; ++i) {
    GError *error = NULL;
    GdkPixbuf *pix = MakePixbuf(&kPhotos[i]);
    /* As PNG bytes: libgpod 0.8.3 refuses a pixbuf given directly. */
    gchar *png = NULL;
    gsize pngSize = 0;
    if (!gdk_pixbuf_save_to_buffer(pix, &png, &pngSize, "png", &error, NULL)) Fail("PNG", error);
    photos[i] = itdb_photodb_add_photo_from_data(db, (const guchar *)png, pngSize, -1, 0, &error);
    if (!photos[i]) Fail("itdb_photodb_add_photo_from_data", error);
    photos[i]->creation_date = kPhotoDate + i * 60;
    photos[i]->digitized_date = kPhotoDate + i * 60;
    g_free(png);
    g_object_unref(pix);
  }
  Itdb_PhotoAlbum *holiday = itdb_photodb_photoalbum_create(db, "Holiday", -1);
  Itdb_PhotoAlbum *garden = itdb_photodb_photoalbum_create(db, "Garden Party", -1);
  if (!holiday || !garden) Fail("itdb_photodb_photoalbum_create failed", NULL);
  itdb_photodb_photoalbum_add_photo(db, holiday, photos[0], -1);
  itdb_photodb_photoalbum_add_photo(db, holiday, photos[1], -1);
  itdb_photodb_photoalbum_add_photo(db, garden, photos[1], -1);
  itdb_photodb_photoalbum_add_photo(db, garden, photos[2], -1);
  itdb_photodb_photoalbum_add_photo(db, garden, photos[3], -1);

  GError *error = NULL;
  if (!itdb_photodb_write(db, &error)) Fail("itdb_photodb_write", error);

  const Itdb_IpodInfo *info = itdb_device_get_ipod_info(db->device);
  gchar *expectedPath = g_build_filename(volume, "expected.txt", NULL);
  FILE *out = fopen(expectedPath, "w");
  if (!out) Fail(expectedPath, NULL);
  fprintf(out, "model %s %s %s\n", model->folder, model->number + 1,
          info ? itdb_info_get_ipod_generation_string(info->ipod_generation) : "unknown");
  for (int i = 0; i < PHOTO_COUNT; ++i) {
    char colour[16];
    if (kPhotos[i].quarters) snprintf(colour, sizeof colour, "quarters");
    else snprintf(colour, sizeof colour, "%06x", (unsigned)kPhotos[i].rgb);
    fprintf(out, "photo %d %u %s %d %d\n", i, photos[i]->id, colour, kPhotos[i].width, kPhotos[i].height);
  }
  gchar *dbPath = g_build_filename(volume, "Photos", "Photo Database", NULL);
  gVolume = volume;
  DescribeDatabase(out, dbPath);
  DescribeThumbFiles(out, thumbs);
  if (fclose(out) != 0) Fail(expectedPath, NULL);

  itdb_photodb_free(db);
  g_free(dbPath);
  g_free(expectedPath);
  g_free(sysinfo);
  g_free(sysinfoPath);
  g_free(thumbs);
  g_free(device);
  g_free(volume);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  for (size_t m = 0; m < sizeof kModels / sizeof kModels[0]; ++m) WriteVolume(argv[1], &kModels[m]);
  return 0;
}
