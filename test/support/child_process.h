#ifndef TEST_SUPPORT_CHILD_PROCESS_H_
#define TEST_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace kiv_test {

// A child process for tests (a fixture server, a command-line peer, a test
// peer program). Its stdout is a pipe the test reads line by line; stdin is a
// pipe too, so closing it tells well-behaved fixtures to end. The destructor
// kills (SIGKILL) and reaps the child if it is still running. Its environment
// is this process's with the owner's ledger (test_ownership.h) named in it.
class ChildProcess {
 public:
  // Starts `argv[0]` (searched in PATH) with `argv`. stderr is inherited
  // unless `merge_stderr` sends it into the stdout pipe.
  explicit ChildProcess(const std::vector<std::string>& argv, bool merge_stderr = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Next stdout line without its newline; false on end of output or when
  // `timeout_ms` passes first.
  bool ReadLine(std::string* line, int timeout_ms = 10000);
  // The next line the child has already printed (read from the pipe as
  // well as from what was read before), without waiting; false when there
  // is none yet.
  bool ReadLineNow(std::string* line);
  // Reads lines until one starts with `prefix`; returns the rest of that line.
  bool WaitForLine(const std::string& prefix, std::string* rest, int timeout_ms = 10000);
  // Everything written to stdout until the child closes it (or the time-out).
  std::string ReadAll(int timeout_ms = 10000);

  // Writes to the child's stdin; CloseStdin() signals end of input.
  bool Write(const std::string& text);
  void CloseStdin();

  // Sends a signal; false when the child is already reaped.
  bool Signal(int signal_number);
  // Waits for the child to end; returns its exit status as waitpid reports
  // it, or -1 on time-out (the child keeps running).
  int Wait(int timeout_ms = 10000);
  // Waits for the child to end without reaping it: its pid stays taken, so
  // what is keyed by that pid cannot be another process's yet. False on
  // time-out or when it was reaped already.
  bool WaitEnded(int timeout_ms = 10000);

 private:
  // ReadLine's and ReadLineNow's road: with `printed_only`, one look at the
  // pipe that does not wait, however long the line takes to come.
  bool NextLine(std::string* line, int timeout_ms, bool printed_only);

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int stdin_fd_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

// Starts a fixture that prints "PORT <n>" once listening; returns the port or 0.
// The limit only bounds a hang: on a busy machine an interpreter's start
// alone can take seconds.
int StartFixtureAndReadPort(ChildProcess* fixture, int timeout_ms = 30000);

// Absolute path of a file below the source tree's test/fixtures directory.
std::string FixturePath(const std::string& name);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_CHILD_PROCESS_H_
