/* The MobileDevice library's own C API, over its folder backend: a folder
 * made here is presented as one attached, paired device. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "mobiledevice/MobileDeviceAPI.h"

/* Runs the library through one device's life: build a folder, subscribe, take the device from the
   callback, open an AFC connection, read files, inject faults, detach, attach again and
   unsubscribe. The callbacks publish what they saw through atomics, and main polls those because
   notices normally come from another thread. A failed check is counted and the run goes on, so
   later steps use whatever earlier ones left behind. The exit status is 1 when a check failed and
   2 when the folders could not be set up. */
static int failures;
/* The do/while wrapper makes the macro one statement, so it can stand under an unbraced if or
   else. */
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)
/* Evaluates call once and compares as long, so status codes, lengths and atomic counters can all
   be passed. On a mismatch want is evaluated a second time for the message, so it must have no
   side effects. */
#define CHECK_RC(call, want)                                                                       \
  do {                                                                                             \
    const long got_ = (long)(call);                                                                \
    if (got_ != (long)(want)) {                                                                    \
      fprintf(stderr, "%s:%d: %s gave %ld, expected %ld\n", __FILE__, __LINE__, #call, got_, (long)(want)); \
      ++failures;                                                                                  \
    }                                                                                              \
  } while (0)

/* --- Notifications ----------------------------------------------------- */

static pthread_t mainThread;
/* onMainThread counts the notices delivered on main's own thread. It stays 0 while the library
   uses its own thread, then reaches 1 and 2 with the synchronous detach and attach near the end. */
static atomic_int arrivals, departures, onMainThread;
/* Owns one reference for each arrival. The next arrival overwrites the pointer without releasing
   it, so main has to load and release each device itself. */
static _Atomic(am_device*) lastArrived;
/* Stored without a reference, so it serves only for comparing addresses. */
static _Atomic(am_device*) lastDeparted;

static void OnNotice(const am_device_notification_callback_info* info, void* context) {
  (void)context;
  if (!info || !info->dev) return;
  /* mainThread is set at the top of main, before the subscription that can bring the first call
     here. */
  if (pthread_equal(pthread_self(), mainThread)) atomic_fetch_add(&onMainThread, 1);
  if (info->msg == ADNCI_MSG_CONNECTED) {
    /* Kept until the test releases it. */
    atomic_store(&lastArrived, AMDeviceRetain(info->dev));
    /* Counted after the pointer is stored, so a waiter that sees the new count also finds the new
       device in lastArrived. */
    atomic_fetch_add(&arrivals, 1);
  } else if (info->msg == ADNCI_MSG_DISCONNECTED) {
    atomic_store(&lastDeparted, info->dev);
    /* Same order as for arrivals: lastDeparted is in place before the count lets the waiter go on. */
    atomic_fetch_add(&departures, 1);
  }
}

static void SleepMs(int ms) {
  /* tv_nsec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns. */
  struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

/* Waits up to 5 s for *counter to reach n. */
static int WaitFor(atomic_int* counter, int n) {
  /* 500 rounds of 10 ms make up the 5 s; the loop ends early once the count is there. */
  for (int i = 0; i < 500 && atomic_load(counter) < n; ++i) SleepMs(10);
  /* Reads the counter again, so a notice that comes during the last sleep still counts. */
  return atomic_load(counter) >= n;
}

/* A departure's callback that is still running when the test unsubscribes. */
static atomic_int slowStarted, slowFinished;
/* Raises one flag before a 200 ms sleep and another after it. An unsubscribe made in between must
   find slowFinished set when it returns, or it did not wait. Arrivals are ignored, including the
   one that subscribing itself announces. */
static void OnDepartureSlowly(const am_device_notification_callback_info* info, void* context) {
  (void)context;
  if (info->msg != ADNCI_MSG_DISCONNECTED) return;
  atomic_store(&slowStarted, 1);
  SleepMs(200);
  atomic_store(&slowFinished, 1);
}

/* Thread body for the round with synchronous delivery: there Detach runs the slow callback before
   returning, so it needs a thread of its own to leave main free to unsubscribe. */
static void* Detacher(void* unused) {
  (void)unused;
  KPFolderDeviceDetach();
  return NULL;
}

/* --- The device folder --------------------------------------------------- */

static unsigned char PatternByte(size_t i) { return (unsigned char)((i * 131u + 7u) ^ (i >> 9)); }

/* Writes text, then patternBytes of the pattern counted from index 0. With NULL and 0 it creates
   an empty file. Offsets match PatternByte only when text is NULL, which is what ReadAll relies
   on. */
static void WriteFile(const char* path, const char* text, size_t patternBytes) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    perror(path);
    exit(2);
  }
  if (text) fputs(text, f);
  for (size_t i = 0; i < patternBytes; ++i) fputc(PatternByte(i), f);
  fclose(f);
}

static char root[64], outside[64];
/* The sparse file is 1 MiB longer than the largest read (68157440 against 67108864 bytes), so a
   read stopped by the cap can be told from one that reached the end of the file. */
enum { kMaxRead = 64 << 20, kSparseBytes = kMaxRead + (1 << 20) };

static void MakeFolders(void) {
  char path[256];
  /* mkdtemp writes the chosen name over the X's, so the templates are copied into writable arrays. */
  strcpy(root, "/tmp/kp-mdapi-XXXXXX");
  strcpy(outside, "/tmp/kp-mdapi-out-XXXXXX");
  if (!mkdtemp(root) || !mkdtemp(outside)) {
    perror("mkdtemp");
    exit(2);
  }
  snprintf(path, sizeof path, "%s/.device-info", root);
  /* Sets FSTotalBytes to a value no real file system would report, and leaves out FSBlockSize, so
     that the test can see which source each fact came from. */
  WriteFile(path, "Model=iPod5,1\nUniqueDeviceID=api-test-device\nFSTotalBytes=1000\n", 0);
  snprintf(path, sizeof path, "%s/Photos", root);
  mkdir(path, 0755);
  snprintf(path, sizeof path, "%s/empty.bin", root);
  WriteFile(path, NULL, 0);
  snprintf(path, sizeof path, "%s/Photos/half.bin", root);
  /* Exactly 8 reads of 65536 bytes: the last one is full, so the end shows only in a further read
     of length 0. */
  WriteFile(path, NULL, 524288);
  snprintf(path, sizeof path, "%s/big.bin", root);
  /* No multiple of 65536 or 4096, so the last read is short: after 15 reads of 65536 bytes, 16960
     remain. */
  WriteFile(path, NULL, 1000000);
  snprintf(path, sizeof path, "%s/sparse.bin", root);
  WriteFile(path, NULL, 0);
  /* Extends the file without writing the data, so 65 MiB need not be stored where the file system
     supports holes. */
  if (truncate(path, kSparseBytes) != 0) perror("truncate");
  snprintf(path, sizeof path, "%s/fifo", root);
  /* Opening a FIFO for reading normally blocks until a writer comes, so a library that simply
     opened it would hang the test. */
  mkfifo(path, 0600);
  snprintf(path, sizeof path, "%s/secret", outside);
  WriteFile(path, "not the device's", 0);
  snprintf(path, sizeof path, "%s/secret-link", root);
  /* A link that leaves the device folder; the paths through it must be refused. */
  if (symlink(outside, path) != 0) perror("symlink");
  snprintf(path, sizeof path, "%s/inside-link", root);
  /* The relative target is resolved from the link's own directory, so this link stays inside the
     device folder. */
  if (symlink("Photos/half.bin", path) != 0) perror("symlink");
}

static int RemoveEntry(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  /* remove handles files, links and empty directories alike; a nonzero result ends the walk. */
  return remove(path);
}

static void RemoveFolders(void) {
  /* FTW_DEPTH visits a directory after its contents, so it is empty when removed. FTW_PHYS keeps
     the walk from following links, so secret-link goes as a link and the folder it points to is
     left to the second call. */
  nftw(root, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  nftw(outside, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

/* --- Helpers ------------------------------------------------------------- */

/* The value of key in a dictionary, copied into out ("" when missing); closes it. */
static void ValueOf(afc_dictionary* dict, const char* key, char* out, size_t size) {
  const char *k = NULL, *v = NULL;
  out[0] = '\0';
  /* Reads on after a match, up to the NULL key that marks the end; with a repeated key the last
     value would win. The value is copied out before the dictionary is closed. */
  while (AFCKeyValueRead(dict, &k, &v) == kAMDSuccess && k)
    if (strcmp(k, key) == 0) snprintf(out, size, "%s", v);
  CHECK_RC(AFCKeyValueClose(dict), kAMDSuccess);
}

/* A failed open is counted and leaves out empty, so the caller's comparison fails as well instead
   of using an old value. */
static void FileFact(afc_connection* c, const char* path, const char* key, char* out, size_t size) {
  afc_dictionary* dict = NULL;
  out[0] = '\0';
  CHECK_RC(AFCFileInfoOpen(c, path, &dict), kAMDSuccess);
  if (dict) ValueOf(dict, key, out, size);
}

/* Connects dev up to an open AFC connection; NULL on failure. */
static afc_connection* OpenAfc(am_device* dev) {
  am_service* service = NULL;
  afc_connection* c = NULL;
  /* The calls build on each other: connect, validate the pairing, start a session, start the
     service, then open AFC on it. StartService before the connect is refused, as main checks. */
  CHECK_RC(AMDeviceConnect(dev), kAMDSuccess);
  CHECK(AMDeviceIsPaired(dev) != 0);
  CHECK_RC(AMDeviceValidatePairing(dev), kAMDSuccess);
  CHECK_RC(AMDeviceStartSession(dev), kAMDSuccess);
  CHECK_RC(AMDeviceStartService(dev, "com.apple.afc", &service, NULL), kAMDSuccess);
  CHECK(service != NULL);
  CHECK_RC(AFCConnectionOpen(service, 0, &c), kAMDSuccess);
  CHECK(c != NULL);
  return c;
}

/* Reads a whole file in requests of chunk bytes, checking every byte;
 * returns the byte count, or -1 on a failed call. */
static long ReadAll(afc_connection* c, const char* path, uint32_t chunk, uint32_t* largestRead) {
  /* chunk must not exceed these 65536 bytes; nothing below checks it. */
  static unsigned char buffer[65536];
  uint64_t ref = 0;
  long total = 0;
  *largestRead = 0;
  if (AFCFileRefOpen(c, path, 1, &ref) != kAMDSuccess || ref == 0) return -1;
  for (;;) {
    /* length carries the request in and the delivered count out, so it is set anew for each read.
       Without that, one short read would shrink all the following requests. */
    uint32_t length = chunk;
    /* A failure leaves the loop through total, not by returning, so the file is still closed. */
    if (AFCFileRefRead(c, ref, buffer, &length) != kAMDSuccess) total = -1;
    if (total < 0 || length == 0) break;
    if (length > *largestRead) *largestRead = length;
    /* total is the file offset of buffer[0]: in the second read of 4096 bytes, buffer[0] is
       compared with PatternByte(4096). Only the first difference in each read is reported. */
    for (uint32_t i = 0; i < length; ++i)
      if (buffer[i] != PatternByte((size_t)total + i)) {
        fprintf(stderr, "%s: byte %ld differs\n", path, total + (long)i);
        ++failures;
        break;
      }
    total += length;
  }
  CHECK_RC(AFCFileRefClose(c, ref), kAMDSuccess);
  return total;
}

/* --- The test ------------------------------------------------------------ */

int main(void) {
  mainThread = pthread_self();
  MakeFolders();
  /* Set before the first library call, so that the folder is known when the device is announced. */
  setenv("KESTROVA_FOLDER_DEVICE", root, 1);

  /* Subscribing announces the device, from the library's own thread. */
  am_device_notification* sub = NULL;
  /* The second argument must be 0 here: 1 is refused, and the same call with 0 succeeds. */
  CHECK_RC(AMDeviceNotificationSubscribe(OnNotice, 1, 0, NULL, &sub), kAFCInvalidArgument);
  CHECK_RC(AMDeviceNotificationSubscribe(OnNotice, 0, 0, NULL, &sub), kAMDSuccess);
  CHECK(WaitFor(&arrivals, 1));
  CHECK_RC(atomic_load(&onMainThread), 0);
  /* Takes over the reference that OnNotice acquired; it is released only after the second attach. */
  am_device* dev = atomic_load(&lastArrived);
  CHECK(dev != NULL);
  if (!dev) return 1;

  char id[64];
  /* The result is the full length, 15, whatever the size of the buffer. With 4 bytes the text is
     cut to "api" and its terminator, and the result of 15 tells the caller that it was cut. */
  CHECK_RC(AMDeviceCopyDeviceIdentifier(dev, id, sizeof id), strlen("api-test-device"));
  CHECK(strcmp(id, "api-test-device") == 0);
  CHECK_RC(AMDeviceCopyDeviceIdentifier(dev, id, 4), strlen("api-test-device"));
  CHECK(strcmp(id, "api") == 0);

  /* Nothing is started before connecting. */
  am_service* service = NULL;
  CHECK_RC(AMDeviceStartService(dev, "com.apple.afc", &service, NULL), kAMDNotConnectedError);
  afc_connection* c = OpenAfc(dev);
  CHECK_RC(AMDeviceStartService(dev, "com.apple.other", &service, NULL), kAMDServiceError);

  /* Device facts: .device-info first, the folder's file system for the rest. */
  afc_dictionary* dict = NULL;
  char value[64];
  CHECK_RC(AFCDeviceInfoOpen(c, &dict), kAMDSuccess);
  ValueOf(dict, "Model", value, sizeof value);
  CHECK(strcmp(value, "iPod5,1") == 0);
  /* ValueOf closes the dictionary, so each key needs a fresh one. */
  CHECK_RC(AFCDeviceInfoOpen(c, &dict), kAMDSuccess);
  ValueOf(dict, "FSTotalBytes", value, sizeof value);
  CHECK(strcmp(value, "1000") == 0);
  CHECK_RC(AFCDeviceInfoOpen(c, &dict), kAMDSuccess);
  ValueOf(dict, "FSBlockSize", value, sizeof value);
  CHECK(atol(value) > 0);

  /* File facts. */
  const struct {
    /* The row without a leading slash and with a doubled one must find the same file. Links are
       described themselves, not followed, so inside-link reports S_IFLNK. */
    const char* path;
    const char* key;
    const char* want;
  } facts[] = {
      {"/Photos/half.bin", "st_size", "524288"}, {"/Photos/half.bin", "st_ifmt", "S_IFREG"},
      {"Photos//half.bin", "st_size", "524288"}, {"/big.bin", "st_size", "1000000"},
      {"/Photos", "st_ifmt", "S_IFDIR"},         {"/", "st_ifmt", "S_IFDIR"},
      {"/fifo", "st_ifmt", "S_IFIFO"},           {"/inside-link", "st_ifmt", "S_IFLNK"},
  };
  for (size_t i = 0; i < sizeof facts / sizeof facts[0]; ++i) {
    FileFact(c, facts[i].path, facts[i].key, value, sizeof value);
    if (strcmp(value, facts[i].want) != 0) {
      fprintf(stderr, "%s %s: \"%s\", expected \"%s\"\n", facts[i].path, facts[i].key, value, facts[i].want);
      ++failures;
    }
  }
  /* The number of blocks depends on the file system, so only its presence is checked. */
  FileFact(c, "/Photos/half.bin", "st_blocks", value, sizeof value);
  CHECK(value[0] != '\0');

  /* Whole files read back byte for byte, with and without a read limit. */
  const struct {
    const char* path;
    /* limit caps what the library delivers per read, and 0 means no cap; chunk is what the test
       asks for. With limit 1000, big.bin takes 1000 short reads although 65536 bytes are requested
       each time. */
    uint32_t limit, chunk;
    long want;
  } reads[] = {
      {"/empty.bin", 0, 65536, 0},
      {"/Photos/half.bin", 0, 65536, 524288},
      {"/inside-link", 0, 65536, 524288},
      {"/big.bin", 1000, 65536, 1000000},
      {"/big.bin", 0, 4096, 1000000},
  };
  for (size_t i = 0; i < sizeof reads / sizeof reads[0]; ++i) {
    uint32_t largest = 0;
    KPFolderDeviceSetReadLimit(reads[i].limit);
    const long got = ReadAll(c, reads[i].path, reads[i].chunk, &largest);
    if (got != reads[i].want) {
      fprintf(stderr, "%s (limit %u): read %ld bytes, expected %ld\n", reads[i].path, reads[i].limit, got,
              reads[i].want);
      ++failures;
    }
    /* Without a limit the request itself is the bound; an empty file leaves largest at 0. */
    CHECK(largest <= (reads[i].limit ? reads[i].limit : reads[i].chunk));
  }
  KPFolderDeviceSetReadLimit(0);

  /* Seeking, and the bad calls on an open file. */
  uint64_t ref = 0;
  unsigned char bytes[16];
  uint32_t length = sizeof bytes;
  CHECK_RC(AFCFileRefOpen(c, "/big.bin", 1, &ref), kAMDSuccess);
  /* 10 bytes before the end of 1000000, so a request for 16 delivers 10 and the next one succeeds
     with 0. */
  CHECK_RC(AFCFileRefSeek(c, ref, 999990, 0), kAMDSuccess);
  CHECK_RC(AFCFileRefRead(c, ref, bytes, &length), kAMDSuccess);
  CHECK_RC(length, 10);
  CHECK(bytes[0] == PatternByte(999990) && bytes[9] == PatternByte(999999));
  length = sizeof bytes;
  CHECK_RC(AFCFileRefRead(c, ref, bytes, &length), kAMDSuccess);
  CHECK_RC(length, 0);
  CHECK_RC(AFCFileRefSeek(c, ref, -1, 0), kAFCInvalidArgument);
  CHECK_RC(AFCFileRefRead(c, ref, NULL, &length), kAFCInvalidArgument);
  CHECK_RC(AFCFileRefRead(c, ref, bytes, NULL), kAFCInvalidArgument);
  length = sizeof bytes;
  /* A handle that was never given out; the failed read must also set length to 0, so a caller
     cannot mistake the request for data. */
  CHECK_RC(AFCFileRefRead(c, ref + 1, bytes, &length), kAFCBadHandle);
  CHECK_RC(length, 0);
  CHECK_RC(AFCFileRefClose(c, ref), kAMDSuccess);
  CHECK_RC(AFCFileRefClose(c, ref), kAFCBadHandle);
  /* One read delivers 64 MiB at most, whatever is asked. */
  unsigned char* large = malloc(kSparseBytes);
  CHECK_RC(AFCFileRefOpen(c, "/sparse.bin", 1, &ref), kAMDSuccess);
  length = UINT32_MAX;
  CHECK_RC(AFCFileRefRead(c, ref, large, &length), kAMDSuccess);
  CHECK_RC(length, kMaxRead);
  CHECK_RC(AFCFileRefClose(c, ref), kAMDSuccess);
  free(large);
  CHECK_RC(AFCFileRefOpen(c, "/big.bin", 2, &ref), kAFCInvalidArgument);
  CHECK_RC(AFCFileRefOpen(c, NULL, 1, &ref), kAFCInvalidArgument);
  CHECK_RC(AFCFileInfoOpen(c, "/big.bin", NULL), kAFCInvalidArgument);

  /* Foreign and NULL handles are refused, never followed. */
  int notAHandle = 0;
  /* The address of a local variable stands for a pointer the library never handed out. It gives
     kAFCBadHandle, while NULL gives kAFCInvalidArgument. */
  CHECK_RC(AFCConnectionClose((afc_connection*)&notAHandle), kAFCBadHandle);
  CHECK_RC(AFCKeyValueClose((afc_dictionary*)&notAHandle), kAFCBadHandle);
  CHECK_RC(AMDeviceConnect((am_device*)&notAHandle), kAFCBadHandle);
  /* A live handle of the wrong kind is refused too: the connection is no device. */
  CHECK_RC(AMDeviceConnect((am_device*)c), kAFCBadHandle);
  CHECK(AMDeviceRetain((am_device*)&notAHandle) == NULL);
  CHECK_RC(AMDeviceCopyDeviceIdentifier((am_device*)&notAHandle, id, sizeof id), 0);
  CHECK_RC(AFCConnectionOpen(NULL, 0, &(afc_connection*){NULL}), kAFCInvalidArgument);
  CHECK_RC(AMDeviceStartSession(NULL), kAFCInvalidArgument);

  /* Paths leading outside the folder, or to no regular file, are refused. */
  const char* refused[] = {"/../secret",        "/Photos/../big.bin", "/./big.bin", "/secret-link/secret",
                           "/secret-link",       "/missing.bin",       "/Photos",    "/fifo"};
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    CHECK_RC(AFCFileRefOpen(c, refused[i], 1, &ref), kAFCNotFound);
    /* A failed open must leave 0 in ref, which is what ReadAll and the cleanup below take for
       "nothing open". */
    CHECK_RC(ref, 0);
    /* The first six paths are hidden from both calls, even those whose dot parts stay inside the
       folder. The last two, a directory and a FIFO, can be described but not opened, so they are
       left out here. */
    if (i < 6) CHECK_RC(AFCFileInfoOpen(c, refused[i], &dict), kAFCNotFound);
  }

  /* Each step can be made to fail, and clearing restores it. */
  KPFolderDeviceFail("session", 7);
  /* The session from OpenAfc is still running, so it is stopped first to make the next start a
     real one. */
  CHECK_RC(AMDeviceStopSession(dev), kAMDSuccess);
  CHECK_RC(AMDeviceStartSession(dev), 7);
  KPFolderDeviceFail("", 0);
  CHECK_RC(AMDeviceStartSession(dev), kAMDSuccess);
  const char* steps[] = {"connect", "validate", "service", "afc", "deviceinfo", "fileinfo", "open", "seek"};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    /* Each step gets its own code, from 40 for connect to 47 for seek, so an answer that comes
       from another step's fault would show. */
    const int32_t code = 40 + (int32_t)i;
    int32_t rc = 0;
    ref = 0;
    /* Seeking needs an open file, opened before the fault is set. For the other steps ref stays 0
       and the close below is skipped. */
    if (strcmp(steps[i], "seek") == 0) CHECK_RC(AFCFileRefOpen(c, "/big.bin", 1, &ref), kAMDSuccess);
    KPFolderDeviceFail(steps[i], code);
    /* The case numbers are positions in steps, so a change to that list must be made here too. */
    switch (i) {
      case 0: rc = AMDeviceConnect(dev); break;
      case 1: rc = AMDeviceValidatePairing(dev); break;
      case 2: rc = AMDeviceStartService(dev, "com.apple.afc", &service, NULL); break;
      case 3:
        /* The fault is meant for the connection alone, so starting the service must still succeed. */
        CHECK_RC(AMDeviceStartService(dev, "com.apple.afc", &service, NULL), kAMDSuccess);
        rc = AFCConnectionOpen(service, 0, &(afc_connection*){NULL});
        break;
      case 4: rc = AFCDeviceInfoOpen(c, &dict); break;
      case 5: rc = AFCFileInfoOpen(c, "/big.bin", &dict); break;
      case 6: rc = AFCFileRefOpen(c, "/big.bin", 1, &(uint64_t){0}); break;
      case 7: rc = AFCFileRefSeek(c, ref, 0, 0); break;
    }
    if (rc != code) {
      fprintf(stderr, "step %s: %d, expected %d\n", steps[i], rc, code);
      ++failures;
    }
    /* Cleared before the close, so that cleaning up and the next step run without the fault. */
    KPFolderDeviceFail(NULL, 0);
    if (ref) CHECK_RC(AFCFileRefClose(c, ref), kAMDSuccess);
  }
  KPFolderDeviceFail("paired", 1);
  /* This call answers yes or no, so the fault shows as 0 and not as its code. */
  CHECK_RC(AMDeviceIsPaired(dev), 0);
  KPFolderDeviceFail("", 0);
  CHECK(AMDeviceIsPaired(dev) != 0);

  /* A read fails once the set number of bytes was delivered. */
  KPFolderDeviceSetReadErrorAfter(1500);
  CHECK_RC(AFCFileRefOpen(c, "/big.bin", 1, &ref), kAMDSuccess);
  length = 1000;
  unsigned char chunk[1000];
  CHECK_RC(AFCFileRefRead(c, ref, chunk, &length), kAMDSuccess);
  CHECK_RC(length, 1000);
  length = 1000;
  CHECK_RC(AFCFileRefRead(c, ref, chunk, &length), kAMDSuccess);
  CHECK_RC(length, 500);
  length = 1000;
  CHECK(AFCFileRefRead(c, ref, chunk, &length) != kAMDSuccess);
  CHECK_RC(length, 0);
  KPFolderDeviceSetReadErrorAfter(-1);
  length = 1000;
  CHECK_RC(AFCFileRefRead(c, ref, chunk, &length), kAMDSuccess);
  CHECK_RC(length, 1000);

  /* A detach ends the device: every call on what was opened on it fails. */
  CHECK_RC(AFCDeviceInfoOpen(c, &dict), kAMDSuccess);
  CHECK_RC(AMDeviceStartService(dev, "com.apple.afc", &service, NULL), kAMDSuccess);
  KPFolderDeviceDetach();
  CHECK(WaitFor(&departures, 1));
  CHECK(atomic_load(&lastDeparted) == dev);
  const char *k = NULL, *v = NULL;
  CHECK_RC(AMDeviceConnect(dev), kAMDNotConnectedError);
  CHECK_RC(AMDeviceIsPaired(dev), 0);
  CHECK_RC(AMDeviceValidatePairing(dev), kAMDNotConnectedError);
  CHECK_RC(AMDeviceStartSession(dev), kAMDNotConnectedError);
  CHECK_RC(AMDeviceStartService(dev, "com.apple.afc", &(am_service*){NULL}, NULL), kAMDNotConnectedError);
  CHECK_RC(AFCConnectionOpen(service, 0, &(afc_connection*){NULL}), kAMDNotConnectedError);
  CHECK_RC(AFCDeviceInfoOpen(c, &(afc_dictionary*){NULL}), kAMDNotConnectedError);
  CHECK_RC(AFCFileInfoOpen(c, "/big.bin", &(afc_dictionary*){NULL}), kAMDNotConnectedError);
  CHECK_RC(AFCFileRefOpen(c, "/big.bin", 1, &(uint64_t){0}), kAMDNotConnectedError);
  length = 1000;
  CHECK_RC(AFCFileRefRead(c, ref, chunk, &length), kAMDNotConnectedError);
  CHECK_RC(length, 0);
  CHECK_RC(AFCFileRefSeek(c, ref, 0, 0), kAMDNotConnectedError);
  CHECK_RC(AFCKeyValueRead(dict, &k, &v), kAMDNotConnectedError);
  /* Closing reports the lost connection as well, not a bad handle. */
  CHECK_RC(AFCFileRefClose(c, ref), kAMDNotConnectedError);
  CHECK_RC(AFCKeyValueClose(dict), kAMDNotConnectedError);
  CHECK_RC(AFCConnectionClose(c), kAMDNotConnectedError);
  CHECK_RC(AMDeviceStopSession(dev), kAMDNotConnectedError);
  CHECK_RC(AMDeviceDisconnect(dev), kAMDNotConnectedError);
  /* Still a valid handle while retained. */
  CHECK_RC(AMDeviceCopyDeviceIdentifier(dev, id, sizeof id), strlen("api-test-device"));

  /* The next attach is a new device that works. */
  KPFolderDeviceAttach();
  CHECK(WaitFor(&arrivals, 2));
  am_device* again = atomic_load(&lastArrived);
  /* dev is still held here, so the new device cannot have been given its old address; releasing it
     earlier would make this comparison unreliable. */
  CHECK(again != NULL && again != dev);
  AMDeviceRelease(dev);
  if (again) {
    c = OpenAfc(again);
    CHECK_RC(ReadAll(c, "/Photos/half.bin", 65536, &(uint32_t){0}), 524288);
    CHECK_RC(AFCConnectionClose(c), kAMDSuccess);
    CHECK_RC(AMDeviceStopSession(again), kAMDSuccess);
    CHECK_RC(AMDeviceDisconnect(again), kAMDSuccess);
  }

  /* Delivered on the caller's thread, inside Detach and Attach, when asked. */
  KPFolderDeviceSetNotifyOnOwnThread(0);
  KPFolderDeviceDetach();
  CHECK_RC(atomic_load(&departures), 2);
  CHECK_RC(atomic_load(&onMainThread), 1);
  /* Drops the reference taken by OnNotice. The device is already detached, so no owner is left and
     the identifier's length comes back as 0. */
  AMDeviceRelease(again);
  /* Released by everyone once gone: the handle is dead. */
  CHECK_RC(AMDeviceCopyDeviceIdentifier(again, id, sizeof id), 0);
  KPFolderDeviceAttach();
  CHECK_RC(atomic_load(&arrivals), 3);
  CHECK_RC(atomic_load(&onMainThread), 2);
  KPFolderDeviceSetNotifyOnOwnThread(1);

  /* Unsubscribing ends the notices. */
  CHECK_RC(AMDeviceNotificationUnsubscribe(sub), kAMDSuccess);
  CHECK_RC(AMDeviceNotificationUnsubscribe(sub), kAFCBadHandle);
  /* Notices are back on the library's thread, so a stray one could come late; the 100 ms pause
     gives it time to show in the sum. */
  const int seen = atomic_load(&arrivals) + atomic_load(&departures);
  KPFolderDeviceDetach();
  KPFolderDeviceAttach();
  SleepMs(100);
  CHECK_RC(atomic_load(&arrivals) + atomic_load(&departures), seen);
  /* The reference from the third arrival; the attach just above was not announced to OnNotice, so
     lastArrived still holds that device. */
  AMDeviceRelease(atomic_load(&lastArrived));

  /* It waits for a departure's callback in flight, on the library's thread
   * and on the thread of another caller alike. */
  for (int own = 1; own >= 0; --own) {
    am_device_notification* slow = NULL;
    pthread_t detacher;
    KPFolderDeviceSetNotifyOnOwnThread(own);
    CHECK_RC(AMDeviceNotificationSubscribe(OnDepartureSlowly, 0, 0, NULL, &slow), kAMDSuccess);
    atomic_store(&slowStarted, 0);
    atomic_store(&slowFinished, 0);
    if (own)
      KPFolderDeviceDetach();
    else
      CHECK_RC(pthread_create(&detacher, NULL, Detacher, NULL), 0);
    /* Unsubscribes only once the callback has begun, so the call falls into its 200 ms sleep. */
    for (int i = 0; i < 500 && !atomic_load(&slowStarted); ++i) SleepMs(10);
    CHECK(atomic_load(&slowStarted));
    CHECK_RC(AMDeviceNotificationUnsubscribe(slow), kAMDSuccess);
    CHECK(atomic_load(&slowFinished));
    /* The detach must be over before the attach below, which gives the next round a device to
       lose. */
    if (!own) pthread_join(detacher, NULL);
    KPFolderDeviceAttach();
  }
  KPFolderDeviceSetNotifyOnOwnThread(1);

  RemoveFolders();
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
