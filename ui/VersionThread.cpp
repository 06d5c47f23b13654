/*
 * Waits for the version file, checks it and decides between offering an update and starting the
 * device search. Event_Run drives it all: the download reports through Module1's flags and leaves
 * its file in the temporary folder, Parse turns the bytes into a VersionFile, and CompareVersions
 * sets that against the running version. While the main window exists, each path that ends without
 * an offer calls StartSearch, so a failed or needless check does not hold the search up.
 */
#include "ui/VersionThread.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "framework/core/Application.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "framework/widgets/MsgBox.h"
#include "framework/widgets/Window.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/NewVersionWindow.h"

const char* const VersionThread::kVersionFileName = "kestrova_photo_version.txt";

namespace {

// Text of nothing but white space gives an empty string, as b then meets e. The casts are needed
// because isspace is undefined for negative char values.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Reads the sequence length from the lead byte, then collects six bits from each following byte.
// C3 A9 gives 3, then 3 * 64 + 41 = 233, which is accepted; C0 80 gives 0, below the least value
// for two bytes, and is refused.
bool IsUTF8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // i + more is the index of the sequence's last byte, so a text cut off inside a character is
    // refused before the loop reads past the end.
    if (i + static_cast<size_t>(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are not text.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// The lines of a text, ended by CR LF, LF or CR; a final line end starts no new line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // Tells whether characters have come since the last line end. "a\n" gives one line, while
  // "a\n\nb" gives three with an empty one in the middle.
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// Expects text that IsVersionNumber accepts, since characters other than a dot are taken as
// digits. "2.1.10" becomes 2, 1, 10. A part takes another digit only while below 1000000000, so it
// ends at 9999999999 at most and can't overflow.
std::vector<uint64_t> VersionParts(const std::string& v) {
  std::vector<uint64_t> parts{0};
  for (char c : v) {
    if (c == '.')
      parts.push_back(0);
    else if (parts.back() < 1000000000ULL)
      parts.back() = parts.back() * 10 + static_cast<uint64_t>(c - '0');
  }
  return parts;
}

// Any other window open keeps the offer back until it closes; the device
// log window, when in use, may stay.
bool OtherWindowsOpen() { return fw::Window::WindowCount() > (MobileDevice::displayiPhoneBuffer ? 2 : 1); }

// The Exists test keeps this from asking for the instance of a main window that is gone.
void StartSearch() {
  if (MainWindow::Exists()) MainWindow::Instance().StartDeviceSearch();
}

}  // namespace

bool VersionThread::IsVersionNumber(const std::string& text) {
  // Refusing a leading dot here also makes text[i - 1] below valid, as a dot can then only be met
  // from index 1 on.
  if (text.empty() || text.size() > 40 || text.front() == '.' || text.back() == '.') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (text[i - 1] == '.') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Both lists are padded with zeros to one length, so "2.1" equals "2.1.0". Parts compare as
// numbers: "2.10" is newer than "2.9".
int VersionThread::CompareVersions(const std::string& a, const std::string& b) {
  std::vector<uint64_t> pa = VersionParts(a), pb = VersionParts(b);
  const size_t n = std::max(pa.size(), pb.size());
  pa.resize(n, 0);
  pb.resize(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

bool VersionThread::IsWebAddress(const std::string& text) {
  size_t start = 0;
  if (fw::StartsWithCaseBlind(text, "https://"))
    start = 8;
  else if (fw::StartsWithCaseBlind(text, "http://"))
    start = 7;
  else
    return false;
  // A host must follow, and nothing in the address may be a space or a control character.
  if (start >= text.size() || text[start] == '/' || text[start] == ':') return false;
  for (unsigned char c : text)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

// Each early return leaves valid false. Version and address are filled in before they are checked,
// so a caller must test valid first. The third line is optional and kept untrimmed; later lines
// are ignored.
VersionThread::VersionFile VersionThread::Parse(const std::string& bytes) {
  VersionFile f;
  if (bytes.empty() || bytes.size() > static_cast<size_t>(kMaxVersionFileBytes) || !IsUTF8(bytes)) return f;
  std::vector<std::string> lines = Lines(bytes);
  if (lines.size() < 2) return f;
  f.version = Trimmed(lines[0]);
  f.address = Trimmed(lines[1]);
  if (lines.size() > 2) {
    f.features = lines[2];
    f.hasFeatures = true;
  }
  f.valid = IsVersionNumber(f.version) && IsWebAddress(f.address);
  return f;
}

void VersionThread::Event_Run() {
  try {
    // The socket always ends its transfer (time limit included); a main window
    // gone, or a socket gone quiet, ends the wait as well.
    while (Module1::StillDownloading && MainWindow::Exists() && MainWindow::Instance().TCPSocket1.Busy())
      fw::Thread::Sleep(100);
    if (!MainWindow::Exists()) return;

    auto item = fw::SpecialFolder::TemporaryChild(kVersionFileName);
    if (!Module1::TCPconnected || !item || !item->Exists()) {
      if (item && item->Exists()) item->Delete();
      StartSearch();
      return;
    }
    std::string bytes;
    // A file that is too long is not read at all: bytes stays empty, and Parse refuses that. The
    // file is deleted either way.
    if (item->Length() <= kMaxVersionFileBytes) bytes = item->ReadAll();
    item->Delete();

    const VersionFile file = Parse(bytes);
    if (!file.valid) {
      StartSearch();
      return;
    }
    Module1::webVersion = file.version;
    Module1::webaddress = file.address;
    if (file.hasFeatures) Module1::webFeatures = file.features;

    auto* app = fw::Application::Instance();
    const std::string running = app ? app->ShortVersion() : std::string();
    // An equal or older version makes no offer, and neither does a running version that can't be
    // read as a number.
    if (!IsVersionNumber(running) || CompareVersions(file.version, running) <= 0) {
      StartSearch();
      return;
    }

    while (OtherWindowsOpen()) fw::Thread::Sleep(250);
    // The wait above has no time limit, so the main window may have closed in the meantime.
    if (!MainWindow::Exists()) return;
    Module1::DisableAllWindowsWin32();
    NewVersionWindow::Instance().ShowModalWithin(MainWindow::Instance());
    // The sheet's No starts the search as it closes; its Yes hides it and quits.
    while (NewVersionWindow::Exists() && NewVersionWindow::Instance().Visible()) fw::Thread::Sleep(100);
    Module1::EnableAllWindowsWin32();
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in Version Thread");
    StartSearch();
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in Version Thread");
    StartSearch();
  }
}
