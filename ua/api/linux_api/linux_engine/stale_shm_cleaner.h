#ifndef UA_API_LINUX_API_LINUX_ENGINE_STALE_SHM_CLEANER_H_
#define UA_API_LINUX_API_LINUX_ENGINE_STALE_SHM_CLEANER_H_

#include <string>

// Removes the frame queues left behind by services that are gone: every
// POSIX shared-memory object whose name starts with `prefix`, ends in the pid
// of a process that no longer exists, and belongs to this uid. Queues of live
// services and objects of other users are kept. Returns how many were removed.
int ClearStaleShmFiles(const std::string& prefix);

#endif  // UA_API_LINUX_API_LINUX_ENGINE_STALE_SHM_CLEANER_H_
