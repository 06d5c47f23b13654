#pragma once
// Stopping other programs by name, the way killall does, but found by the
// layer itself in /proc: never through a shell, never another user's
// process, never the caller.
#include <string>
#include <vector>

namespace fw {

// Sends signal to every process of the current user whose name is exactly
// exactName, other than the calling process; returns how many were
// signalled. A name is the process's comm, or, when the kernel cut that to
// 15 characters, the file name of its executable or of its argv[0].
// Processes that have already ended (zombies) are not counted.
int KillProcesses(const std::string& exactName, int signal);
// The same for those of them that the program which started them has left
// behind (their parent is now init or the session's reaper): another
// running program's children are not touched.
int KillOrphanedProcesses(const std::string& exactName, int signal);
// The same for every name of exactNames, in one look at the processes.
int KillOrphanedProcesses(const std::vector<std::string>& exactNames, int signal);
// Starts that look for exactNames on a thread of its own, signalling
// nothing: the next stop above waits for it and, for the same names,
// signals after the same checks what it found (for other names it looks
// again), so that the look costs its caller nothing when it has other work
// meanwhile. A process that takes one of the names after the look has begun
// is not found.
void FindProcessesAhead(const std::vector<std::string>& exactNames);

}  // namespace fw
