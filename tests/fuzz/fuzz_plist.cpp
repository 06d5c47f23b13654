// libFuzzer target: arbitrary bytes as a property-list file, XML or binary
// (an input that begins with "bplist" goes through the in-process
// converter), read by the property-list reader. It links the readers alone:
// no window, no GUI platform. An empty tree with a message is the reader's
// own answer; a crash, a read out of bounds, a leak, a hang, a tree nested
// deeper than the reader's limit or a message beside a non-empty tree is a
// finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "framework/core/FolderItem.h"
#include "library/plistBase64dataEntry.h"
#include "library/xmlDictionary.h"
#include "library/xmlModule.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

std::string g_folder;

void RemoveFolder() { fixtures::RemoveTree(g_folder); }

// Reads every value of the tree, so that a bad one shows under the
// sanitizer; the sum keeps the reads from being dropped.
uint64_t Touch(const xmlDictionary& d, int depth) {
  if (depth > xmlModule::kMaxDepth) __builtin_trap();
  uint64_t sum = 0;
  auto touch = [&](const PlistValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
      sum += s->size();
    else if (const auto* data = std::get_if<fw::Ref<plistBase64dataEntry>>(&v))
      sum += (*data)->getDataBase64().size();
    else if (const auto* child = std::get_if<fw::Ref<xmlDictionary>>(&v))
      sum += Touch(**child, depth + 1);
    else if (const auto* date = std::get_if<fw::Date>(&v))
      sum += static_cast<uint64_t>(date->Year());
    else
      sum += v.index();
  };
  const std::vector<std::string> keys = d.Keys();
  for (const std::string& key : keys) {
    if (!d.HasKey(key)) __builtin_trap();
    touch(d.Value(key));
  }
  for (const PlistValue& v : d.arrayItem) touch(v);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_folder = fixtures::MakeTempFolder("kp-fuzz-plist");
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_folder + "/assetsAlbumOrder";
  fixtures::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  std::string message;
  fw::Ref<xmlDictionary> d = xmlModule::plistToDictionary(fw::FolderItem(path), &message);
  if (!d || (!message.empty() && !d->Empty())) __builtin_trap();
  volatile uint64_t sum = Touch(*d, 1);
  (void)sum;
  return 0;
}
