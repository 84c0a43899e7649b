#ifndef UA_API_LINUX_API_LINUX_ENGINE_SERVICE_LAUNCHER_H_
#define UA_API_LINUX_API_LINUX_ENGINE_SERVICE_LAUNCHER_H_

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Starting and ending the core service child, and learning when it exits.
//
// Each child is watched through a pidfd of its own, polled: no SIGCHLD
// handler is installed, so the application's SIGCHLD disposition stays as
// it set it (a handler that reaps every child, or SIG_IGN), and there is no
// table of children with a cap. The pidfd also keeps a signal from reaching
// a process that took over the pid of a child already reaped.

// The pid of the service child most recently seen to exit (0 until one was).
extern std::atomic<int32_t> gSubProcessPID;

// The argument vector of the service program: program path, "--minport",
// min, "--maxport", max, "--username", "default", "--logpath", path, then
// "--h5mode" or an empty text, then "--parentpid" and this process's pid.
std::vector<std::string> CoreServiceArguments(int32_t min_port, int32_t max_port,
                                              const char* service_dir,
                                              const std::string& log_path, bool h5_mode);

// One started service child, owned: the destructor ends (SIGKILL) and reaps
// it when it still runs, so no child outlives its owner or stays a zombie.
class CoreServiceChild {
 public:
  CoreServiceChild(pid_t pid, int pidfd);
  ~CoreServiceChild();
  CoreServiceChild(const CoreServiceChild&) = delete;
  CoreServiceChild& operator=(const CoreServiceChild&) = delete;

  pid_t pid() const { return pid_; }
  // A descriptor that turns readable once the child has ended (-1 when it
  // could not be watched).
  int exit_descriptor() const { return pidfd_; }
  // True once the child has exited (whoever reaped it).
  bool HasExited();
  // Waits up to `timeout_ms` for the child to exit and reaps it; true when
  // it exited.
  bool WaitForExit(int timeout_ms);
  // Asks the child to end (SIGTERM); false when it has exited already.
  bool Terminate();
  // Ends the child (SIGKILL) and reaps it.
  void Kill();
  // The exit status as waitpid gives it, once reaped here; -1 before, or
  // when another reaper (the application's) took it.
  int exit_status() const { return exit_status_; }

 private:
  bool Signal(int signal_number);
  // Reaps the child when it has exited; true once it has (whoever reaped it).
  bool TryReap();

  const pid_t pid_;
  const int pidfd_;
  bool exited_ = false;
  int exit_status_ = -1;
};

// Starts the service program. The child keeps only descriptors 0, 1 and 2:
// the service inherits nothing of the application or the library. Null
// when no process could be created or the program could not be run (the
// child is reaped then); `error` (when given) gets the errno of the failure.
std::unique_ptr<CoreServiceChild> StartCoreService(int32_t min_port, int32_t max_port,
                                                   const char* service_dir,
                                                   const std::string& log_path, bool h5_mode,
                                                   int* error = nullptr);

// Ends the service child at once (SIGKILL) and reaps it; null is ignored.
// A child already reaped is not signalled: its pid may be another's now.
void KillCoreService(CoreServiceChild* child);

// The end of an engine's wait for its service: for at most `timeout_ms`,
// looks whether the child was reaped, printing "gSubProcessPID: %d, pid_:
// %d \n" (the pid last seen to exit, the child's) to standard output before
// each look; it looks again when the child's exit wakes it, and once more
// at the deadline. True when the child exited in time.
bool AwaitCoreServiceExit(CoreServiceChild* child, int timeout_ms);

#endif  // UA_API_LINUX_API_LINUX_ENGINE_SERVICE_LAUNCHER_H_
