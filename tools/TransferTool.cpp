/*
 * Serves one device at a time and turns request lines into copies and replies. A connect notice
 * fills device_ and tries to establish link_; a failure arms a retry that the loop carries out
 * through TickIn() and Tick(). Line() picks the request handler by keyword, and the handlers that
 * need the device look at link_ before they use it. The reference a notice brings is either kept
 * in device_ or released before Notice() returns.
 */
#include "tools/TransferTool.h"

#include <cstdlib>
#include <memory>

#include "tools/DeviceFileCopy.h"
#include "tools/LocalTarget.h"
#include "tools/ModelText.h"
#include "tools/PrivateFolder.h"
#include "tools/RequestLine.h"
#include "tools/ToolLifetime.h"
#include "tools/ToolOutput.h"
#include "tools/ToolReplies.h"

namespace {

bool FolderDeviceConfigured() {
  const char* folder = std::getenv("KESTROVA_FOLDER_DEVICE");
  return folder && *folder;
}

}  // namespace

TransferTool::~TransferTool() { Forget(); }

void TransferTool::Subscribed() { ToolOutput::Reply(ToolReplies::kCallbackRegistered); }

void TransferTool::Notice(const DeviceWatch::Notice& notice) {
  if (notice.msg == ADNCI_MSG_CONNECTED && !device_) {
    device_ = notice.device;  // keeps the notice's reference
    pairingTold_ = failureTold_ = false;
    TryToEstablish();
    return;
  }
  if (notice.msg == ADNCI_MSG_DISCONNECTED && notice.device == device_) {
    // Read before Forget() closes the link, or the answer would be lost; a device that was never
    // established leaves without a reply.
    const bool wasServed = link_.IsEstablished();
    Forget();
    if (wasServed) ToolOutput::Reply(ToolReplies::kNotConnected);
  }
  // Another device, or the served one announced again: only one is served.
  AMDeviceRelease(notice.device);
}

void TransferTool::Forget() {
  // The link goes first, while the device it was established on is still held.
  link_.Close();
  if (device_) AMDeviceRelease(device_);
  device_ = nullptr;
  retrying_ = false;
}

// Success leaves retrying_ false; both failures fall out of the switch and arm the next try
// kRetryMs from now. The told flags keep repeated tries quiet until a new attach clears them.
void TransferTool::TryToEstablish() {
  retrying_ = false;
  switch (link_.Establish(device_)) {
    case DeviceLink::Result::Established:
      ToolOutput::Reply(ToolReplies::kEstablished);
      return;
    case DeviceLink::Result::PairingRefused:
      if (!pairingTold_) ToolOutput::Reply(ToolReplies::kPairingIssue);
      pairingTold_ = true;
      break;
    case DeviceLink::Result::Failed:
      if (!failureTold_) ToolOutput::Reply("Device connection failed, trying again");
      failureTold_ = true;
      break;
  }
  retrying_ = true;
  retryAt_ = Clock::now() + std::chrono::milliseconds(kRetryMs);
}

int TransferTool::TickIn() const {
  if (!retrying_) return -1;
  // The cast cuts fractions: 0.6 ms left gives 0, so the tick may run just under a millisecond
  // early. An overdue time gives 0 too, never the -1 that means no tick.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(retryAt_ - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void TransferTool::Tick() {
  if (retrying_ && device_) TryToEstablish();
}

bool TransferTool::Line(const InputLines::Line& line) {
  if (line.tooLong) {
    ToolOutput::Reply("Request refused");
    return true;
  }
  if (line.text.empty()) return true;
  const RequestLine request = RequestLine::Parse(line.text);
  const std::string& keyword = request.Keyword();
  if (keyword == "quit" && request.Fields().empty()) return false;
  if (keyword == "gfr" || keyword == "getPart") {
    CopyRequest(keyword, request.Fields());
  } else if (keyword == "pfr") {
    PutRequest();
  } else if (keyword == "dmodel" && request.Fields().empty()) {
    ModelRequest();
  } else if (keyword == "reg afc") {
    RegisterRequest();
  } else if (keyword == "test-detach" && FolderDeviceConfigured()) {
    KPFolderDeviceDetach();
  } else if (keyword == "test-attach" && FolderDeviceConfigured()) {
    KPFolderDeviceAttach();
  } else {
    ToolOutput::Reply("Unknown request");
  }
  return true;
}

void TransferTool::CopyRequest(const std::string& keyword, const std::vector<std::string>& fields) {
  const bool slice = keyword == "getPart";
  // gfr carries three fields and getPart four: device path, local name, then one or two numbers.
  if (fields.size() != (slice ? 4u : 3u) || !RequestLine::IsDevicePath(fields[0])) {
    ToolOutput::Reply(ToolReplies::kOpenFailed);
    return;
  }
  const auto first = RequestLine::Number(fields[2]);
  // A whole copy has no second number; the 0 just lets one test cover both forms.
  const auto second = slice ? RequestLine::Number(fields[3]) : std::optional<uint64_t>(0);
  if (!first || !second) {
    ToolOutput::Reply(ToolReplies::kOpenFailed);
    return;
  }
  // Opened before the link is looked at, so a bad local name gets kLocalFileNull even with no
  // device.
  std::unique_ptr<LocalTarget> target = LocalTarget::Open(PrivateFolder::Checked(), fields[1]);
  if (!target) {
    ToolOutput::Reply(ToolReplies::kLocalFileNull);
    return;
  }
  if (!link_.IsEstablished()) {
    ToolOutput::Reply(ToolReplies::kOpenFailed);
    ToolOutput::Reply(ToolReplies::kNotConnected);
    return;
  }
  if (!link_.OpenFiles()) {
    ToolOutput::Reply(ToolReplies::kOpenFailed);
    return;
  }
  const DeviceFileCopy::Watch watch{[] { return ToolLifetime::Stopping(); }, [] { ToolOutput::Progress(); }};
  // Slice() takes the fourth field before the third; for a whole copy the third is the limit
  // quoted below.
  const DeviceFileCopy::Result result =
      slice ? DeviceFileCopy::Slice(link_.Files(), fields[0], *target, *second, *first, watch)
            : DeviceFileCopy::Whole(link_.Files(), fields[0], *target, *first, watch);
  switch (result.outcome) {
    case DeviceFileCopy::Outcome::Copied:
      ToolOutput::Reply(std::string(ToolReplies::kCopyFinished) + std::to_string(result.bytes));
      break;
    case DeviceFileCopy::Outcome::OpenFailed:
      ToolOutput::Reply(ToolReplies::kOpenFailed);
      break;
    case DeviceFileCopy::Outcome::ReadFailed:
      // With a limit of 1000 and a known size of 2500 the reply ends in "File Size: 2500"; with
      // the size unknown, in "File Size: more than 1000".
      if (result.overLimit) {
        // The program tells a file it has no room for by its size.
        ToolOutput::Reply(std::string(ToolReplies::kReadFailed) + " " + std::string(ToolReplies::kFileSize) +
                          (result.size ? std::to_string(*result.size)
                                       : std::string(ToolReplies::kMoreThan) + std::to_string(*first)));
      } else {
        ToolOutput::Reply(ToolReplies::kReadFailed);
      }
      break;
    case DeviceFileCopy::Outcome::LocalFailed:
      ToolOutput::Reply(ToolReplies::kLocalFileNull);
      break;
    case DeviceFileCopy::Outcome::Stopped:
      break;
  }
}

void TransferTool::PutRequest() {
  // The library has no way to write a device file: every upload fails.
  ToolOutput::Reply(ToolReplies::kCreationFailed);
  if (!link_.IsEstablished()) ToolOutput::Reply(ToolReplies::kNotConnected);
}

void TransferTool::ModelRequest() {
  if (!link_.IsEstablished()) {
    ToolOutput::Reply(ToolReplies::kNotConnected);
    return;
  }
  // A model that cannot be read still gets a reply, with Clean() given an empty string.
  const auto model = link_.Model();
  ToolOutput::Reply(std::string(ToolReplies::kModel) + ModelText::Clean(model ? *model : std::string()));
}

void TransferTool::RegisterRequest() {
  if (!link_.IsEstablished()) {
    ToolOutput::Reply(ToolReplies::kNotConnected);
    return;
  }
  ToolOutput::Reply(link_.OpenFiles() ? ToolReplies::kRegistered : std::string_view("Registration refused"));
}
