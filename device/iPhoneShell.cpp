#include "device/iPhoneShell.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "device/CopyRoom.h"
#include "device/DeviceWindows.h"
#include "device/iPhoneConShell.h"
#include "device/iPodSearch.h"
#include "framework/core/Application.h"
#include "framework/core/Exceptions.h"
#include "library/ByteText.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"

namespace {

const char* const kSeparator = " ||| ";
const char* const kToolName = "MDShell_kvp";

// Reply markers.
const char* const kCallbackRegistered = "Callback Registered, IDLE... ";
const char* const kPairingIssue = "failed, Pairing Issue";
const char* const kEstablished = "established.";
const char* const kRegistered = "True-Registered";
const char* const kModel = "Model = ";
const char* const kNotConnected = "False-isconnected";
const char* const kCopyFinished = "Copy Finished. Bytes Copied:";
const char* const kCopyFailures[] = {"File Open Failed", "Copy Failed. ERROR totalread.", "Failed: Local File NULL"};
// What the tool adds to the read failure of a file over its limit.
const char* const kFileSize = "File Size:";
const char* const kMoreThan = "File Size: more than ";
const char* const kUploadFinished = "Copy to iPhone Finished. Bytes Copied:";
// An upload's read failure is taken in both wordings, its own and the
// downloads' one; a download (the preferences too) has only the latter.
const char* const kUploadFailures[] = {"File Creation Failed", "Failed: Local File NULL",
                                       "Copy to iPhone Failed. ERROR totalread.", "Copy Failed. ERROR totalread."};

constexpr int64_t kDatabaseLimit = 33554432;  // 32 MiB
constexpr int64_t kSmallFileLimit = 2097152;  // 2 MiB
// After "quit" the tool has this long to end by itself.
constexpr int kQuitWaitMs = 500;
// An unfinished line longer than this is no reply; its end is kept, enough
// to hold any marker.
constexpr size_t kLongestLine = 64 * 1024;
constexpr size_t kLineTailKept = 1024;

bool Holds(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

template <size_t N>
bool HoldsAny(const std::string& text, const char* const (&markers)[N]) {
  for (const char* m : markers)
    if (Holds(text, m)) return true;
  return false;
}

// A field of a request line: nothing that would end the line early or split
// it differently ("|||" next to the separator's blanks shifts the split).
bool FitsInRequest(const std::string& field) {
  return field.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && field.find("|||") == std::string::npos;
}

// The byte count after marker; nullopt when there is no plain number.
std::optional<int64_t> CountAfter(const std::string& line, const char* marker) {
  size_t at = line.find(marker);
  if (at == std::string::npos) return std::nullopt;
  at += std::char_traits<char>::length(marker);
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] < '0' || line[at] > '9') return std::nullopt;
  int64_t n = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    if (n > (INT64_MAX - 9) / 10) return std::nullopt;
    n = n * 10 + (line[at] - '0');
  }
  return n;
}

void PostMessage(const std::string& text) {
  // A message box inside a data event or the device search's timer would
  // run a nested loop there; it is shown once they have returned.
  fw::PostToEventLoop([text] { DeviceWindows::Message(text); });
}

}  // namespace

iPhoneShell::iPhoneShell()
    : starts_(kToolName, "iPhones and iPod touches cannot be read through it") {
  process_.DataAvailable = [this] { Event_DataAvailable(process_.ReadAll()); };
  process_.Completed = [this] { OnToolEnded(); };
  limit_.Action = [this] { OnTimeLimit("did not answer in time"); };
  whole_.Action = [this] { OnTimeLimit("took longer than the request may take"); };
  starts_.StillWaiting = [this] { return !callbackRegistered && process_.IsRunning(); };
  starts_.Restart = [this] { ConnectiPhone(); };
  // The search does not start it again this run (connectInProgress stays set).
  starts_.GiveUp = [this] {
    DisconnectiPhone();
    connectInProgress = true;
  };
}

iPhoneShell::~iPhoneShell() {
  *alive_ = false;
  if (fw::Runtime::Started() && process_.IsRunning()) {
    process_.WriteLine("quit");
    process_.Close(kQuitWaitMs);
  }
}

bool iPhoneShell::IsRunning() const { return process_.IsRunning(); }

void iPhoneShell::SetTimeLimit(int baseMs, int64_t bytesPerSecond) {
  baseLimitMs_ = std::max(baseMs, 1);
  bytesPerSecond_ = std::max<int64_t>(bytesPerSecond, 1);
}

void iPhoneShell::SetGreetingLimit(int ms) { starts_.SetLimit(ms); }

void iPhoneShell::WriteLine(const std::string& line) { process_.WriteLine(line); }

void iPhoneShell::Log(const std::string& text) {
  if (!MobileDevice::displayiPhoneBuffer) return;
  if (DeviceWindows* windows = DeviceWindows::Current()) windows->InsertAtLogEnd(text);
}

void iPhoneShell::ReportOnce(bool& reported, const std::string& logText, const std::string& message) {
  if (reported) return;
  reported = true;
  Log(logText);
  PostMessage(message);
}

// --- Starting and stopping ------------------------------------------------------

void iPhoneShell::ConnectiPhone() {
  if (process_.IsRunning()) DisconnectiPhone();
  connectInProgress = true;
  ++generation_;
  process_.Close();
  FailAllPending();
  line_.clear();
  lineIsDots_ = true;
  if (Module1::ipSHLCon) Module1::ipSHLCon->ConnectiPhone();
  databasePresentMusic = false;
  databasePresentPhoto = false;

  auto resources = fw::SpecialFolder::Resources();
  auto tool = resources ? resources->Child(kToolName) : nullptr;
  const std::string where = resources ? resources->NativePath() : std::string("the resources folder");
  if (!tool || !tool->IsFile()) {
    // connectInProgress stays set: the search does not try again this run.
    ReportOnce(toolMissingReported_, std::string("\r") + kToolName + " not found in " + where + "\r",
               std::string("The device tool ") + kToolName + " is missing from " + where +
                   ", so iPhones and iPod touches cannot be read.");
    return;
  }
  if (!process_.Execute(tool->NativePath())) {
    ReportOnce(toolMissingReported_, std::string("\r") + kToolName + " could not be started\r",
               std::string("The device tool ") + tool->NativePath() +
                   " could not be started, so iPhones and iPod touches cannot be read.");
    return;
  }
  starts_.Started();
}

void iPhoneShell::DisconnectiPhone() {
  starts_.Stopped();
  WriteLine("quit");
  timeToDisconnect = false;
  isConnectediPhone = false;
  isRegisterediPhone = false;
  callbackRegistered = false;
  buffer.clear();
  ++generation_;
  FailAllPending();
  if (Module1::ipSHLCon) Module1::ipSHLCon->DisconnectiPhone();
  Log("\rDisconnected\r");
  // The tool ends on "quit" or on the end of its input; one that does
  // neither in time is terminated.
  process_.CloseInput();
  process_.Close(kQuitWaitMs);
  line_.clear();
  lineIsDots_ = true;
}

void iPhoneShell::OnToolEnded() {
  // Nothing it was asked will be answered now, and nothing is connected.
  starts_.Stopped();
  ++generation_;
  line_.clear();
  lineIsDots_ = true;
  isConnectediPhone = false;
  isRegisterediPhone = false;
  callbackRegistered = false;
  timeToDisconnect = false;
  // Lets the device search start it again.
  connectInProgress = false;
  FailAllPending();
  Log("\rThe device tool ended (" + std::to_string(process_.ExitCode()) + ")\r");
}

// --- Requests ---------------------------------------------------------------------

bool iPhoneShell::Pending(Kind kind) const {
  if (outstanding_ && outstanding_->kind == kind) return true;
  return std::any_of(queued_.begin(), queued_.end(), [kind](const Request& r) { return r.kind == kind; });
}

void iPhoneShell::SetFlag(Kind kind) {
  switch (kind) {
    case Kind::MusicDatabase: databaseRequestedMusic = true; break;
    case Kind::OldMusicDatabase: oldDatabaseRequestedMusic = true; break;
    case Kind::PhotoDatabase: databaseRequestedPhoto = true; break;
    case Kind::Prefs: prefsRequested = true; break;
    case Kind::PutPrefs: prefsSent = true; break;
    case Kind::Playcounts: pcRequested = true; break;
    case Kind::OTGPlaylistInfo: otgRequested = timeToDisconnect = true; break;
    case Kind::Song: waitingForSong = true; break;
    case Kind::File: waitingForFile = true; break;
    case Kind::RegisterAfc:
    case Kind::Model: break;
  }
}

void iPhoneShell::ClearFlag(Kind kind) {
  switch (kind) {
    case Kind::MusicDatabase: databaseRequestedMusic = false; break;
    case Kind::OldMusicDatabase: oldDatabaseRequestedMusic = false; break;
    case Kind::PhotoDatabase: databaseRequestedPhoto = false; break;
    case Kind::Prefs: prefsRequested = false; break;
    case Kind::PutPrefs: prefsSent = false; break;
    case Kind::Playcounts: pcRequested = false; break;
    case Kind::OTGPlaylistInfo: otgRequested = timeToDisconnect = false; break;
    // The wait flags are shared by every request of their kind: they stay
    // set while another one waits its turn.
    case Kind::Song: waitingForSong = Pending(Kind::Song); break;
    case Kind::File: waitingForFile = Pending(Kind::File); break;
    case Kind::RegisterAfc:
    case Kind::Model: break;
  }
}

void iPhoneShell::RequestFixedFile(Kind kind, const std::string& localName, const std::string& remote,
                                   int64_t limit) {
  if (Pending(kind)) return;  // asked for already; its copy is on its way
  lastRefusal_.clear();
  auto local = fw::SpecialFolder::TemporaryChild(localName);
  if (local && local->Exists()) local->Delete();
  if (!isConnectediPhone || !isRegisterediPhone) return;
  Request r{kind, std::string(), limit, false, local ? local->NativePath() : std::string()};
  SetFlag(kind);
  if (!local || !FitsInRequest(r.localPath)) {
    Log("\rNo usable temporary folder for " + localName + "\r");
    Finish(r, false);
    return;
  }
  CutToRoom(r);
  r.line = "gfr " + remote + kSeparator + r.localPath + kSeparator + std::to_string(r.byteFigure);
  Send(std::move(r));
}

void iPhoneShell::RequestCallerFile(Kind kind, const std::string& remote, const fw::FolderItem& local,
                                    int64_t figure, std::optional<int32_t> offset) {
  DropSettledFileRequest();
  lastRefusal_.clear();
  if (!isConnectediPhone || !isRegisterediPhone) {
    lastCopyError = 1;
    return;
  }
  if (!FitsInRequest(remote) || !FitsInRequest(local.NativePath()) || figure < 0) {
    // Sent, it would be read as another request or other fields.
    Log("\rRequest refused: a path holds a line end, NUL or \"|||\"\r");
    lastCopyError = 1;
    return;
  }
  Request r{kind, std::string(), figure, offset.has_value(), local.NativePath()};
  if (offset) {
    // A stretch's size is known: one that would not leave room is not asked for.
    auto folder = local.Parent();
    if (folder && !CopyRoom::HasRoomFor(*folder, figure)) {
      lastRefusal_ = CopyRoom::kNotCopied(local.Name(), ByteText::Size(figure), *folder);
      Log("\r" + lastRefusal_ + "\r");
      lastCopyError = 1;
      return;
    }
    r.line = "getPart " + remote + kSeparator + r.localPath + kSeparator + std::to_string(figure) + kSeparator +
             std::to_string(*offset);
  } else {
    CutToRoom(r);
    r.line = "gfr " + remote + kSeparator + r.localPath + kSeparator + std::to_string(r.byteFigure);
  }
  SetFlag(kind);
  Send(std::move(r));
}

void iPhoneShell::CutToRoom(Request& r) const {
  auto folder = fw::FolderItem(r.localPath).Parent();
  const std::optional<int64_t> room = folder ? CopyRoom::Room(*folder) : std::nullopt;
  if (!room || *room >= r.byteFigure) return;
  r.asked = r.byteFigure;
  r.byteFigure = std::max<int64_t>(*room, 0);
}

std::string iPhoneShell::RoomRefusal(const Request& r, const std::string& line) const {
  if (r.asked == 0 || !Holds(line, kFileSize)) return std::string();
  std::string size;
  if (Holds(line, kMoreThan)) {
    size = "more than " + ByteText::Size(r.byteFigure);
  } else {
    // Over what was asked, it is refused as it would have been with room.
    const std::optional<int64_t> n = CountAfter(line, kFileSize);
    if (!n || *n > r.asked || *n <= r.byteFigure) return std::string();
    size = ByteText::Size(*n);
  }
  fw::FolderItem local(r.localPath);
  auto folder = local.Parent();
  return folder ? CopyRoom::kNotCopied(local.Name(), size, *folder) : std::string();
}

void iPhoneShell::GetMusicDatabase() {
  RequestFixedFile(Kind::MusicDatabase, "iTunesCDB", "/iTunes_Control/iTunes/iTunesCDB", kDatabaseLimit);
}

void iPhoneShell::GetOldMusicDatabase() {
  RequestFixedFile(Kind::OldMusicDatabase, "iTunesDB", "/iTunes_Control/iTunes/iTunesDB", kDatabaseLimit);
}

void iPhoneShell::GetPhotoDatabase() {
  if (!Pending(Kind::PhotoDatabase)) photoDatabaseAttempts_ = 0;
  RequestFixedFile(Kind::PhotoDatabase, "Photo Database", "/Photos/Photo Database", kDatabaseLimit);
}

void iPhoneShell::GetPrefs() {
  RequestFixedFile(Kind::Prefs, "iTunesPrefs", "/iTunes_Control/iTunes/iTunesPrefs", kSmallFileLimit);
}

void iPhoneShell::GetPlaycounts() {
  RequestFixedFile(Kind::Playcounts, "iPhonePlayCounts", "/iTunes_Control/iTunes/Play Counts", kDatabaseLimit);
}

void iPhoneShell::GetOTGPlaylistInfo() {
  RequestFixedFile(Kind::OTGPlaylistInfo, "OTGPlaylistInfo", "/iTunes_Control/iTunes/OTGPlaylistInfo",
                   kSmallFileLimit);
}

void iPhoneShell::PutPrefs() {
  if (Pending(Kind::PutPrefs) || !isConnectediPhone || !isRegisterediPhone) return;
  auto local = fw::SpecialFolder::TemporaryChild("iTunesPrefs");
  if (!local || !local->IsFile() || local->Length() <= 0 || !FitsInRequest(local->NativePath())) return;
  const int64_t length = local->Length();
  SetFlag(Kind::PutPrefs);
  // The count that comes back must be the whole file; the source is not ours to delete.
  Send(Request{Kind::PutPrefs,
               "pfr " + local->NativePath() + kSeparator + "/iTunes_Control/iTunes/iTunesPrefs" + kSeparator +
                   std::to_string(length),
               length, true, std::string()});
}

void iPhoneShell::GetModel() {
  if (Pending(Kind::Model) || !isConnectediPhone || !isRegisterediPhone) return;
  Send(Request{Kind::Model, "dmodel", 0, false, std::string()});
}

void iPhoneShell::getfile(const std::string& remote, const fw::FolderItem& local, int32_t maxSize) {
  RequestCallerFile(Kind::File, remote, local, maxSize, std::nullopt);
}

void iPhoneShell::getfilePartial(const std::string& remote, const fw::FolderItem& local, int32_t offset,
                                 int32_t length) {
  if (offset < 0) {
    DropSettledFileRequest();
    lastRefusal_.clear();
    lastCopyError = 1;
    return;
  }
  RequestCallerFile(Kind::File, remote, local, length, offset);
}

void iPhoneShell::getSong(const std::string& remote, const fw::FolderItem& local, int32_t maxSize) {
  RequestCallerFile(Kind::Song, remote, local, maxSize, std::nullopt);
}

void iPhoneShell::Send(Request r) {
  queued_.push_back(std::move(r));
  WriteNext();
}

void iPhoneShell::WriteNext() {
  if (outstanding_ || queued_.empty()) return;
  outstanding_ = std::move(queued_.front());
  queued_.pop_front();
  // Two limits: on silence, started again by any output, and on the whole
  // request, sized by the bytes it may bring, which output does not extend.
  limit_.SetPeriod(baseLimitMs_);
  limit_.SetMode(fw::Timer::ModeSingle);
  whole_.SetPeriod(TimeLimitFor(*outstanding_));
  whole_.SetMode(fw::Timer::ModeSingle);
  if (outstanding_->kind == Kind::Song) songProgress_ = 0;
  // The line is copied: a tool played in process may answer inside WriteLine.
  const std::string line = outstanding_->line;
  WriteLine(line);
}

int iPhoneShell::TimeLimitFor(const Request& r) const {
  const int64_t ms = baseLimitMs_ + r.byteFigure * 1000 / bytesPerSecond_;
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

void iPhoneShell::DropSettledFileRequest() {
  if (!outstanding_ || outstanding_->kind != Kind::File || waitingForFile) return;
  outstanding_.reset();
  limit_.SetMode(fw::Timer::ModeOff);
  whole_.SetMode(fw::Timer::ModeOff);
  WriteNext();
}

void iPhoneShell::FailAllPending() {
  limit_.SetMode(fw::Timer::ModeOff);
  whole_.SetMode(fw::Timer::ModeOff);
  std::deque<Request> all;
  if (outstanding_) all.push_back(std::move(*outstanding_));
  outstanding_.reset();
  for (Request& r : queued_) all.push_back(std::move(r));
  queued_.clear();
  for (const Request& r : all) {
    ClearFlag(r.kind);
    if (r.kind == Kind::File || r.kind == Kind::Song) lastCopyError = 1;
    if (r.kind == Kind::PhotoDatabase) photoDatabaseAttempts_ = 0;
  }
}

void iPhoneShell::OnTimeLimit(const char* what) {
  DropSettledFileRequest();
  if (!outstanding_) return;
  Log(std::string("\rThe device tool ") + what + "\r");
  FailAllPending();
  // It may still answer what it was asked, and that answer would be taken
  // for the next request's: it is started afresh instead.
  starts_.Unanswered();
}

// --- Replies ------------------------------------------------------------------------

void iPhoneShell::Event_DataAvailable(const std::string& chunk) {
  DropSettledFileRequest();
  if (outstanding_ && !chunk.empty()) limit_.Reset();  // not silent; the whole limit stands
  Log(chunk);
  const unsigned generation = generation_;
  int dots = 0;
  auto progress = [&] {
    if (dots > 0 && waitingForSong && outstanding_ && outstanding_->kind == Kind::Song) {
      songProgress_ += dots;
      if (DeviceWindows* windows = DeviceWindows::Current()) windows->SetTransferProgress(songProgress_);
    }
    dots = 0;
  };
  for (char c : chunk) {
    if (c == '\n' || c == '\r') {
      progress();
      std::string line = std::move(line_);
      line_.clear();
      lineIsDots_ = true;
      if (!line.empty()) HandleLine(line);
      // A stop or restart in there: the rest came from the tool that was.
      if (generation != generation_) return;
      continue;
    }
    if (c == '.' && lineIsDots_) ++dots;
    else lineIsDots_ = false;
    line_ += c;
    if (line_.size() > kLongestLine) line_.erase(0, line_.size() - kLineTailKept);
  }
  progress();
}

void iPhoneShell::HandleLine(const std::string& line) {
  const unsigned generation = generation_;
  if (Holds(line, kCallbackRegistered)) {
    callbackRegistered = true;
    connectInProgress = false;
    starts_.Greeted();
  }
  if (Holds(line, kPairingIssue) && !pairingNoticePosted_) {
    // Shown after this event has returned; the notice waits for the user.
    pairingNoticePosted_ = true;
    std::shared_ptr<bool> alive = alive_;
    fw::PostToEventLoop([this, alive] {
      if (!*alive) return;
      if (DeviceWindows* windows = DeviceWindows::Current()) windows->ShowPairingFailure(PairingProblem::NotPaired);
      if (*alive) pairingNoticePosted_ = false;
    });
  }
  if (Holds(line, kEstablished)) {
    isConnectediPhone = true;
    if (!Pending(Kind::RegisterAfc)) Send(Request{Kind::RegisterAfc, "reg afc", 0, false, std::string()});
  }
  if (Holds(line, kNotConnected)) {
    isConnectediPhone = false;
    isRegisterediPhone = false;
    timeToDisconnect = false;
    DisconnectiPhone();
    ConnectiPhone();
    return;
  }
  if (generation != generation_ || !outstanding_) return;

  const Request& r = *outstanding_;
  switch (r.kind) {
    case Kind::RegisterAfc:
      if (Holds(line, kRegistered)) Finish(r, true);
      return;
    case Kind::Model: {
      const size_t at = line.find(kModel);
      if (at == std::string::npos) return;
      modelStr = line.substr(at + std::char_traits<char>::length(kModel));
      if (Holds(line, "Model = iPod")) {
        isiPhone = false;
        displayNameMD = "iPod touch";
      } else if (Holds(line, "Model = iPhone")) {
        isiPhone = true;
        displayNameMD = "iPhone";
      } else {
        isiPhone = false;
        displayNameMD = "iOS device";
      }
      Finish(r, true);
      return;
    }
    case Kind::PutPrefs:
      if (Holds(line, kUploadFinished)) {
        const std::optional<int64_t> n = CountAfter(line, kUploadFinished);
        Finish(r, n && *n == r.byteFigure);
      } else if (HoldsAny(line, kUploadFailures)) {
        Finish(r, false);
      }
      return;
    default: break;
  }
  if (Holds(line, kCopyFinished)) {
    // The count is the tool's own word on what it wrote: over the limit, or
    // not the stretch asked for, the copy is not the file.
    const std::optional<int64_t> n = CountAfter(line, kCopyFinished);
    const bool fits = n && *n <= r.byteFigure && (!r.exactLength || *n == r.byteFigure);
    if (!fits) {
      Log("\rThe copy of " + std::to_string(n.value_or(-1)) + " bytes does not fit the request of " +
          std::to_string(r.byteFigure) + "\r");
      if (!r.localPath.empty()) fw::FolderItem(r.localPath).Delete();
    }
    Finish(r, fits);
  } else if (HoldsAny(line, kCopyFailures)) {
    const std::string refusal = RoomRefusal(r, line);
    if (!refusal.empty()) {
      lastRefusal_ = refusal;
      Log("\r" + refusal + "\r");
    }
    Finish(r, false, refusal);
  }
}

void iPhoneShell::ConvertMusicDatabase(bool& ok) {
  auto compressed = fw::SpecialFolder::TemporaryChild("iTunesCDB");
  if (!compressed || !compressed->Exists()) return;  // nothing to convert
  auto plain = compressed->Parent() ? compressed->Parent()->Child("iTunesDB") : nullptr;
  if (!plain) {
    ok = false;
    return;
  }
  if (plain->Exists()) plain->Delete();
  try {
    Module1::ConvertCDB(*compressed, *plain);
  } catch (const fw::RuntimeException& e) {
    Log(std::string("\rThe iTunesCDB could not be converted: ") + e.what() + "\r");
    ok = false;
  }
}

std::string iPhoneShell::kPhotoDatabaseNotCopied(const std::string& device) {
  return "The Photo Database could not be copied from the " + device +
         ". The device tools read only the Photo Database of early iPhones and iPod touches; without the file "
         "useOldiPhoneInterface beside Kestrova Photo, a later device's Photos.sqlite is read.";
}

void iPhoneShell::Finish(const Request& finished, bool ok, const std::string& refusal) {
  // Copied: the request may be the outstanding one, which is let go here.
  const Request r = finished;
  if (outstanding_ && &finished == &*outstanding_) {
    outstanding_.reset();
    limit_.SetMode(fw::Timer::ModeOff);
    whole_.SetMode(fw::Timer::ModeOff);
    // Answered in time: the tool works, whatever the answer says.
    starts_.Answered();
  }
  ClearFlag(r.kind);
  switch (r.kind) {
    case Kind::RegisterAfc:
      isRegisterediPhone = true;
      GetModel();
      break;
    case Kind::Model:
      if (displayNameMD == "iPod touch") GetPrefs();
      else connectInProgress = false;
      break;
    case Kind::MusicDatabase:
      if (ok) ConvertMusicDatabase(ok);
      if (ok) {
        databasePresentMusic = true;
        GetPhotoDatabase();
      } else {
        GetOldMusicDatabase();
      }
      break;
    case Kind::OldMusicDatabase:
      if (ok) {
        databasePresentMusic = true;
      } else {
        // A device never synced for music has none; its photos are there all the same.
        Log("\rNo music database on the device; its Photo Database is asked for all the same\r");
      }
      GetPhotoDatabase();
      break;
    case Kind::PhotoDatabase:
      if (ok) {
        photoDatabaseAttempts_ = 0;
        photoDatabaseReported_ = false;
        databasePresentPhoto = true;
        Module1::MobileDeviceFound = true;
      } else if (!refusal.empty()) {
        // Asking again would only be refused again; a later start of the
        // tool asks anew.
        photoDatabaseAttempts_ = 0;
        ReportOnce(photoDatabaseReported_, std::string(), refusal);
        DisconnectiPhone();
      } else if (photoDatabaseAttempts_ < kPhotoDatabaseRetries) {
        ++photoDatabaseAttempts_;
        Log("\rThe Photo Database copy failed; asking again\r");
        RequestFixedFile(Kind::PhotoDatabase, "Photo Database", "/Photos/Photo Database", kDatabaseLimit);
      } else {
        photoDatabaseAttempts_ = 0;
        const std::string device = displayNameMD.empty() ? std::string("device") : displayNameMD;
        ReportOnce(photoDatabaseReported_, "\rThe Photo Database could not be copied\r",
                   kPhotoDatabaseNotCopied(device));
        DisconnectiPhone();
      }
      break;
    case Kind::Prefs: connectInProgress = false; break;
    case Kind::PutPrefs:
      if (!ok) PostMessage("Error\r\riPod/iTunes Preferences could not be succesfully updated.");
      break;
    case Kind::Playcounts: GetOTGPlaylistInfo(); break;
    case Kind::OTGPlaylistInfo: break;
    case Kind::Song:
      lastCopyError = ok ? 0 : 1;
      if (ok) {
        songProgress_ = 0;
        if (DeviceWindows* windows = DeviceWindows::Current()) windows->SetTransferProgress(0);
      }
      break;
    case Kind::File: lastCopyError = ok ? 0 : 1; break;
  }
  WriteNext();
}
