/*
 * Checks the system services against things the test can control or read for itself: environment
 * variables, shared libraries, the clocks and /proc/meminfo. Settings are put in place by
 * ScopedSetting objects, so their effect is tied to a block and the order of declarations matters.
 * The library tests compare what LoadFunction returns with what the dynamic loader reports. The
 * memory test sets a pretended figure and has to take it back before it ends.
 */
#include "framework/core/System.h"
#include "framework/core/TestHooks.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "tests/framework/FrameworkTestSupport.h"

namespace {

using fwtest::ScopedSetting;

TEST(SystemTest, GestaltSysvReportsTheVersionInBinaryCodedDecimal) {
  struct Case {
    std::optional<std::string> setting;
    int32_t value;
  };
  // The major version fills two decimal digits and the other parts one each, so 10.5.7 becomes
  // 0x1057 and a missing part counts as 0. A part above 9 is held at 9: 10.10.3 gives 0x1093.
  // Unset, empty or malformed text, including a trailing dot or blank or a fourth part, gives
  // 0x1068.
  const Case cases[] = {
      {std::nullopt, 0x1068}, {"", 0x1068},        {"10.6.8", 0x1068},  {"10.5.7", 0x1057},
      {"10.5.8", 0x1058},     {"10.4", 0x1040},    {"10", 0x1000},      {"10.10.3", 0x1093},
      {"11.2.1", 0x1121},     {"9.2.2", 0x0922},   {"abc", 0x1068},     {"10..5", 0x1068},
      {"10.5.", 0x1068},      {"10.5.7.1", 0x1068}, {"-10.5", 0x1068},  {"10.5.7 ", 0x1068},
  };
  for (const auto& c : cases) {
    ScopedSetting version("KESTROVA_SYSTEM_VERSION", c.setting);
    int32_t value = -1;
    ASSERT_TRUE(fw::System::Gestalt("sysv", value)) << c.setting.value_or("<unset>");
    EXPECT_EQ(value, c.value) << c.setting.value_or("<unset>");
  }
}

TEST(SystemTest, GestaltOrdersVersionsAroundTheMinimum) {
  ScopedSetting version("KESTROVA_SYSTEM_VERSION", "10.5.7");
  int32_t older = 0;
  fw::System::Gestalt("sysv", older);
  EXPECT_LT(older, 0x1058);
  // Declared while the first setting is still alive, so it overrides that one until the test ends,
  // when the two are undone in reverse order.
  ScopedSetting newer("KESTROVA_SYSTEM_VERSION", "10.5.8");
  int32_t same = 0;
  fw::System::Gestalt("sysv", same);
  EXPECT_GE(same, 0x1058);
}

TEST(SystemTest, GestaltKnowsNoOtherSelector) {
  for (const char* selector : {"cpuf", "SYSV", "", "sysv "}) {
    // A refused selector must leave the caller's variable alone, so it starts from a recognisable
    // number.
    int32_t value = 1234;
    EXPECT_FALSE(fw::System::Gestalt(selector, value)) << selector;
    EXPECT_EQ(value, 1234);
  }
}

TEST(SystemTest, FunctionsAreBoundByLibraryAndNameWithoutThrowing) {
  using VersionFn = const char* (*)();
  void* fn = fw::System::LoadFunction("zlibVersion", "libz.so.1");
  ASSERT_NE(fn, nullptr);
  // Calling through the pointer shows that it really is the function asked for, not merely some
  // address.
  EXPECT_EQ(std::string(reinterpret_cast<VersionFn>(fn)()).substr(0, 2), "1.");
  EXPECT_TRUE(fw::System::IsFunctionAvailable("zlibVersion", "libz.so.1"));

  struct Case {
    const char* name;
    const char* library;
  };
  // Each row fails for its own reason: no such function, no such library, an empty name for
  // either, or a file that exists but is no shared library.
  const Case missing[] = {
      {"NoSuchFunction", "libz.so.1"},
      {"zlibVersion", "/no/such/library.so"},
      {"AFCFileRefOpen", "/System/Library/PrivateFrameworks/MobileDevice.framework/MobileDevice"},
      {"zlibVersion", ""},
      {"", "libz.so.1"},
      {"zlibVersion", "/etc/hostname"},
  };
  for (const auto& c : missing) {
    EXPECT_NO_THROW(EXPECT_FALSE(fw::System::IsFunctionAvailable(c.name, c.library)) << c.name << " " << c.library);
    EXPECT_EQ(fw::System::LoadFunction(c.name, c.library), nullptr) << c.name << " " << c.library;
  }
}

// A library loaded ahead is bound as it is without: the function found, or
// not, and the library kept only when a function of it was bound.
TEST(SystemTest, ALibraryLoadedAheadIsBoundAsWithout) {
  // A library of the system that nothing here has loaded, and a function of it.
  struct Candidate {
    const char* library;
    const char* function;
  };
  const char* library = nullptr;
  const char* function = nullptr;
  for (const Candidate& c : {Candidate{"libuuid.so.1", "uuid_generate"}, Candidate{"libmagic.so.1", "magic_version"},
                             Candidate{"libattr.so.1", "fgetxattr"}}) {
    // RTLD_NOLOAD yields a handle only for a library already in the process. Such a candidate is
    // passed over, because it would stay loaded whatever LoadFunction does and the check for
    // unloading could not hold.
    if (void* loaded = ::dlopen(c.library, RTLD_LAZY | RTLD_NOLOAD)) {
      ::dlclose(loaded);
      continue;
    }
    library = c.library;
    function = c.function;
    break;
  }
  if (!library) GTEST_SKIP() << "every candidate library is loaded already";
  auto loaded = [&] {
    void* h = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    // A successful probe adds a reference of its own, which has to be dropped or the probe itself
    // would keep the library loaded.
    if (h) ::dlclose(h);
    return h != nullptr;
  };
  fw::System::LoadLibraryAhead(library);
  // The failed lookup comes first: once a function has been bound the library stays, and its
  // release could no longer be seen.
  EXPECT_EQ(fw::System::LoadFunction("NoSuchFunction", library), nullptr);
  EXPECT_FALSE(loaded());
  fw::System::LoadLibraryAhead(library);
  EXPECT_NE(fw::System::LoadFunction(function, library), nullptr);
  EXPECT_TRUE(loaded());
  // A load ahead of a library that is not there binds nothing either.
  fw::System::LoadLibraryAhead("/no/such/library.so");
  EXPECT_EQ(fw::System::LoadFunction("zlibVersion", "/no/such/library.so"), nullptr);
}

TEST(SystemTest, SettingsComeFromTheEnvironment) {
  {
    ScopedSetting s("KESTROVA_TEST_SETTING", "a:b c");
    EXPECT_EQ(fw::System::Setting("KESTROVA_TEST_SETTING"), "a:b c");
  }
  // An unset variable reads as "", so callers cannot tell it from one set to nothing.
  EXPECT_EQ(fw::System::Setting("KESTROVA_TEST_SETTING"), "");
  EXPECT_EQ(fw::System::Setting(""), "");
}

TEST(SystemTest, LocalizedStringsReadTheirDefault) {
  EXPECT_EQ(fw::System::GetLocalizedString("Module1.kApplicationName", "Kestrova Photo", "de"), "Kestrova Photo");
  EXPECT_EQ(fw::System::GetLocalizedString("x", "", ""), "");
}

TEST(SystemTest, ClocksMoveForward) {
  int64_t t0 = fw::System::Ticks();
  double u0 = fw::System::Microseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int64_t t1 = fw::System::Ticks();
  double u1 = fw::System::Microseconds();
  // One millisecond less than the sleep leaves room for rounding. There is no upper bound, since a
  // sleep may last longer than asked.
  EXPECT_GE(t1 - t0, 4);
  EXPECT_GE(u1 - u0, 4000.0);
}

// What the system still has for us: something, and never more than all of
// its memory and swap; a pretended figure stands in for tests.
TEST(SystemTest, AvailableMemoryIsWithinWhatTheMachineHas) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  int64_t total = 0;
  // The figures are in units of 1024 bytes: a line with 2048 kB adds 2097152. std::stoll skips the
  // blanks before the number and stops at the unit.
  while (std::getline(in, line))
    for (const char* name : {"MemTotal:", "SwapTotal:"})
      if (line.rfind(name, 0) == 0) total += std::stoll(line.substr(std::string(name).size())) * 1024;
  const int64_t available = fw::System::AvailableMemory();
  EXPECT_GT(available, 0);
  EXPECT_LE(available, total);
  fw::testing::PretendAvailableMemory(12345);
  EXPECT_EQ(fw::System::AvailableMemory(), 12345);
  // A negative figure ends the pretence, so later tests see the real memory again.
  fw::testing::PretendAvailableMemory(-1);
  EXPECT_GT(fw::System::AvailableMemory(), 0);
}

}  // namespace
