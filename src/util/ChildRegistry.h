#pragma once

#include <sys/types.h>

#include <mutex>

// The pids of the children the game waits for itself (ChildProcess.h),
// which the reaper of orphans leaves alone. Every call but Lock needs the
// lock held: a child is noted, reaped or passed over as an orphan under it.
namespace ZUtil::ChildRegistry {

std::unique_lock<std::recursive_mutex> Lock();
void Note(pid_t pid);
void Forget(pid_t pid);
bool IsOwn(pid_t pid);

} // namespace ZUtil::ChildRegistry
