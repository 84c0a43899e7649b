#ifndef UA_API_LINUX_API_LINUX_ENGINE_SERVICE_LAUNCHER_H_
#define UA_API_LINUX_API_LINUX_ENGINE_SERVICE_LAUNCHER_H_

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Starting and ending the core service child, and learning when it exits.
//
// Only the service children started here are reaped: the SIGCHLD handler
// waits on their pids alone, so the application's other children stay its
// own, and it chains to the handler the application had installed.

// The pid of the service child most recently reaped (0 until one was).
extern std::atomic<int32_t> gSubProcessPID;

// The argument vector of the service program: program path, "--minport",
// min, "--maxport", max, "--username", "default", "--logpath", path, then
// "--h5mode" or an empty text.
std::vector<std::string> CoreServiceArguments(int32_t min_port, int32_t max_port,
                                              const char* service_dir,
                                              const std::string& log_path, bool h5_mode);

// Starts the service program; returns the child's pid, or a negative value
// when no process could be created. The child keeps only descriptors 0, 1
// and 2: the service inherits nothing of the application or the library.
pid_t StartCoreService(int32_t min_port, int32_t max_port, const char* service_dir,
                       const std::string& log_path, bool h5_mode);

// The SIGCHLD handler: reaps exited service children (async-signal-safe).
void OnChildExit(int signal_number, siginfo_t* info, void* context);

// Sends SIGKILL to `pid` when it is a service child started here and not yet
// reaped (so never to a pid the system may have given to another process).
// Returns whether the signal was sent.
bool KillCoreService(pid_t pid);

// True once the service child `pid` has been reaped.
bool IsCoreServiceReaped(pid_t pid);

// Sleeps until the reaper's next wake-up or `timeout_ms`, whichever is first.
void WaitForChildExitWakeup(int timeout_ms);

#endif  // UA_API_LINUX_API_LINUX_ENGINE_SERVICE_LAUNCHER_H_
