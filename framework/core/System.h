#pragma once
// The platform's system services.
#include <cstdint>
#include <string>

namespace fw {
namespace System {

// Gestalt: "sysv" gives the version of the platform this layer stands in
// for, in binary-coded decimal (0x1068 for 10.6.8); KESTROVA_SYSTEM_VERSION
// (e.g. "10.5.7") asks for another. False for an unknown selector.
bool Gestalt(const std::string& selector, int32_t& value);

// Whether function name can be loaded from the library at path (dlopen/dlsym).
bool IsFunctionAvailable(const std::string& name, const std::string& libraryPath);
// The function's address, or nullptr.
void* LoadFunction(const std::string& name, const std::string& libraryPath);
// Starts loading the library at path (and what it links) on a thread of its
// own, so that a LoadFunction from it later finds it loaded: nothing in it is
// looked up or called but its own start-up code. LoadFunction waits for it to
// end, and keeps the library only as it would have without it.
void LoadLibraryAhead(const std::string& libraryPath);

// A setting from the environment (KESTROVA_*, the XDG folders, HOME); empty when unset.
std::string Setting(const std::string& name);

// A localised string constant; the default when there is no localisation.
std::string GetLocalizedString(const std::string& key, const std::string& defaultValue,
                               const std::string& language);

// Milliseconds since an arbitrary start, monotonic.
int64_t Ticks();
double Microseconds();

// The bytes of memory this process could still take before the system runs
// out (memory available and free swap), within the limit of its control
// group when it has one; -1 when that cannot be told.
int64_t AvailableMemory();

}  // namespace System
}  // namespace fw
