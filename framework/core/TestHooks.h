#pragma once
// What the core tier lets tests do that the program never does. Kept out of
// the public headers: only tests include this.
#include <cstdint>
#include <string>

namespace fw {
namespace testing {

// The system ---
// AvailableMemory() reports bytes instead; a negative bytes ends that.
void PretendAvailableMemory(int64_t bytes);

// Files ---
// FreeSpace() of items at or below folder reports bytes instead (a full or a
// small disk without making one); a negative bytes forgets the folder.
void PretendFreeSpace(const std::string& folder, int64_t bytes);

// Threads ---
// Ends every thread as the end of the runtime does: each paused one is
// unwound on its own stack.
void StopAllThreads();

}  // namespace testing
}  // namespace fw
