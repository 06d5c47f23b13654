#pragma once
// The device-tool shell: drives the file-transfer tool MDShell_kvp, a child
// process in the resources folder, by one text line per request, reads its
// replies and keeps the connection state in the flags below. Its own reply
// handling chains the copies of the device's databases into the temporary
// folder: the music database (compressed, else plain; a device without one
// goes on all the same), then the Photo Database, whose arrival sets
// Module1::MobileDeviceFound.
//
// Requests go to the tool one at a time: a request made while another is
// unanswered waits its turn, and each reply line is matched to the request
// it answers (replies carry no identity, the tool answers in order). Output
// is taken in whole lines, so a marker split between two reads is still
// seen. A request fails, and is never sent, when a path in it holds a
// carriage return, line feed, NUL or "|||" (the field separator); it fails
// when the tool is silent past its time limit (the tool is then restarted:
// a late answer could not be told from the next one's), when the tool ends,
// and at every ConnectiPhone and DisconnectiPhone. A failed request clears
// its flag and ends its wait, with lastCopyError 1 for a single-file copy.
//
// Everything runs on the event loop; the cooperative threads call getfile
// and getfilePartial and wait on waitingForFile while yielding.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "device/ToolStartLimit.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Shell.h"
#include "framework/core/Timer.h"

class iPhoneShell {
 public:
  // The one bounded retry of the chain: a Photo Database copy that failed is
  // asked for again this many times before it is reported.
  static constexpr int kPhotoDatabaseRetries = 3;
  // What the user is told when the Photo Database never came.
  static std::string kPhotoDatabaseNotCopied(const std::string& device);
  // A tool that does not say it is up in time, or lets a request run past a
  // time limit, is started again; after this many starts without an answer
  // the user is told and it is left stopped for the rest of the run.
  static constexpr int kToolStarts = ToolStartLimit::kStarts;

  iPhoneShell();
  virtual ~iPhoneShell();
  iPhoneShell(const iPhoneShell&) = delete;
  iPhoneShell& operator=(const iPhoneShell&) = delete;

  // --- State (what sets and clears each is told at the operations) ---------
  // The tool reported a device connection / its file service ready.
  bool isConnectediPhone = false;
  bool isRegisterediPhone = false;
  std::string buffer;  // kept empty
  // The playlist-information request is outstanding.
  bool timeToDisconnect = false;
  // The tool is up and waits for a device.
  bool callbackRegistered = false;
  // The copy "Photo Database" arrived / its request is outstanding.
  bool databasePresentPhoto = false;
  bool databaseRequestedPhoto = false;
  bool pcRequested = false;
  bool waitingForSong = false;
  // 0 after a successful single-file copy, 1 after a failed one.
  int32_t lastCopyError = 0;
  bool otgRequested = false;
  // The model reply: an iPhone, and the text after "Model = ".
  bool isiPhone = false;
  std::string modelStr;
  bool prefsRequested = false;
  bool prefsSent = false;
  // A start of the tool has not settled yet: set by ConnectiPhone (and kept
  // when the tool is missing, so the device search does not try again);
  // cleared when the tool waits for a device, and by the model reply of an
  // iPhone or another iOS device or by the answer to an iPod touch's
  // preferences download.
  bool connectInProgress = false;
  // "iPhone", "iPod touch" or "iOS device", from the model reply.
  std::string displayNameMD;
  bool databaseRequestedMusic = false;
  bool databasePresentMusic = false;
  // A getfile or getfilePartial request is outstanding; its reply (or its
  // failure) clears it.
  bool waitingForFile = false;
  bool oldDatabaseRequestedMusic = false;

  // --- Starting and stopping ---------------------------------------------------
  // Stops a running tool, fails every pending request, restarts the watcher
  // (Module1::ipSHLCon) and starts MDShell_kvp from the resources folder. A
  // missing tool is reported once (the device log and a message).
  virtual void ConnectiPhone();
  // Writes "quit", clears the connection flags, fails every pending request,
  // stops the watcher, then closes the tool's input and gives it a moment
  // before it is terminated.
  virtual void DisconnectiPhone();
  bool IsRunning() const;

  // --- Requests: each is written only while isConnectediPhone and
  // isRegisterediPhone are set; otherwise nothing is written and no flag set
  // (a single-file copy then fails at once: lastCopyError 1). The downloads
  // of a fixed file delete its copy in the temporary folder first. ---------
  void GetMusicDatabase();     // iTunesCDB, 32 MiB; databaseRequestedMusic
  void GetOldMusicDatabase();  // iTunesDB, 32 MiB; oldDatabaseRequestedMusic
  void GetPhotoDatabase();     // Photo Database, 32 MiB; databaseRequestedPhoto
  void GetPrefs();             // iTunesPrefs, 2 MiB; prefsRequested
  void GetPlaycounts();        // iPhonePlayCounts, 32 MiB; pcRequested
  void GetOTGPlaylistInfo();   // OTGPlaylistInfo, 2 MiB; otgRequested, timeToDisconnect
  // The temporary folder's iTunesPrefs to the device, when it holds bytes; prefsSent.
  void PutPrefs();
  void GetModel();  // "dmodel"

  // "gfr <remote> ||| <local path> ||| <maxSize>": the whole device file, at
  // most maxSize bytes, into local; sets waitingForFile.
  void getfile(const std::string& remote, const fw::FolderItem& local, int32_t maxSize);
  // "getPart <remote> ||| <local path> ||| <length> ||| <offset>": exactly
  // length bytes from offset; sets waitingForFile.
  void getfilePartial(const std::string& remote, const fw::FolderItem& local, int32_t offset, int32_t length);
  // As getfile, with the transfer progress bar following the tool's dots; sets waitingForSong.
  void getSong(const std::string& remote, const fw::FolderItem& local, int32_t maxSize);

  // A copy must leave room free in its folder (CopyRoom): a stretch that
  // would not is never asked for, and a whole file is asked for with its
  // limit cut to the room there, so the tool refuses one that would not fit
  // before writing a byte and tells its size. Why the last copy asked for
  // was refused so, naming the size and the folder ("" when it was not).
  const std::string& LastCopyRefusal() const { return lastRefusal_; }

  // What the tool wrote, as the process's data event reads it. Logged as it
  // comes (while MobileDevice::displayiPhoneBuffer); acted on by whole lines.
  void Event_DataAvailable(const std::string& chunk);

  // A request fails when the tool stays silent baseMs (any output starts that
  // time again), and when it is not answered within baseMs plus one second
  // per bytesPerSecond of its byte figure, however much the tool writes
  // meanwhile (a trickle, or output without end).
  void SetTimeLimit(int baseMs, int64_t bytesPerSecond);
  // A started tool that has not said it is up after ms is started again.
  void SetGreetingLimit(int ms);

 protected:
  // One request line to the tool's standard input.
  virtual void WriteLine(const std::string& line);

 private:
  enum class Kind {
    RegisterAfc, Model, MusicDatabase, OldMusicDatabase, PhotoDatabase, Prefs, PutPrefs, Playcounts,
    OTGPlaylistInfo, Song, File
  };
  struct Request {
    Kind kind;
    std::string line;
    int64_t byteFigure = 0;    // the byte limit, or for getPart and pfr the exact length
    bool exactLength = false;  // getPart and pfr: the count must be byteFigure
    std::string localPath;     // deleted when the count is wrong
    int64_t asked = 0;         // a whole file's limit as asked, when byteFigure is cut to the room
  };

  // A download of a fixed file of the temporary folder.
  void RequestFixedFile(Kind kind, const std::string& localName, const std::string& remote, int64_t limit);
  // A single-file copy of the caller's.
  // A stretch of length bytes at offset when offset is given, else the whole file up to figure.
  void RequestCallerFile(Kind kind, const std::string& remote, const fw::FolderItem& local, int64_t figure,
                         std::optional<int32_t> offset);
  // The limit of a whole-file copy into localPath, cut to the room there
  // (the asked limit is then kept in r.asked).
  void CutToRoom(Request& r) const;
  // The words for a copy the tool refused for room, or "" when it was not that.
  std::string RoomRefusal(const Request& r, const std::string& line) const;
  bool Pending(Kind kind) const;
  void SetFlag(Kind kind);
  // Queues the request, or writes it when nothing is outstanding.
  void Send(Request r);
  void WriteNext();
  // The request's end: its flag cleared and, for its kind, what follows.
  void Finish(const Request& r, bool ok, const std::string& refusal = std::string());
  // Every pending request fails, without what would follow their failure.
  void FailAllPending();
  void ClearFlag(Kind kind);
  // A file request whose wait was ended from outside (a caller playing the tool).
  void DropSettledFileRequest();
  void OnTimeLimit(const char* what);
  void OnToolEnded();
  void HandleLine(const std::string& line);
  void ConvertMusicDatabase(bool& ok);
  void Log(const std::string& text);
  void ReportOnce(bool& reported, const std::string& logText, const std::string& message);
  int TimeLimitFor(const Request& r) const;

  fw::Shell process_;
  fw::Timer limit_;     // silence
  fw::Timer whole_;     // the whole request
  ToolStartLimit starts_;  // the tool's word that it is up, and its unanswered starts
  std::optional<Request> outstanding_;
  std::deque<Request> queued_;
  std::string lastRefusal_;
  std::string line_;           // the output's unfinished line
  bool lineIsDots_ = true;     // it holds only progress dots so far
  int songProgress_ = 0;
  int photoDatabaseAttempts_ = 0;
  bool photoDatabaseReported_ = false;
  bool toolMissingReported_ = false;
  bool pairingNoticePosted_ = false;
  unsigned generation_ = 0;    // a start or stop of the tool; ends the handling of older output
  int baseLimitMs_ = 20000;
  int64_t bytesPerSecond_ = int64_t{4} << 20;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
