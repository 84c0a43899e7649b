#ifndef TEST_SERVICE_SERVICE_PROCESS_H_
#define TEST_SERVICE_SERVICE_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/scoped_temp_dir.h"

// A core service program started as this process's child, with its log
// directory in a temporary directory of its own. Its standard output is read
// line by line and kept.
class ServiceProcess {
 public:
  // Starts `program` with --logpath=<temp dir> and `args`. `script` lines,
  // when given, are written to the fake engine's script file first.
  ServiceProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& script = {}, bool merge_stderr = false);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  pid_t pid() const { return child_.pid(); }
  const std::string& log_path() const { return dir_.path(); }

  // Reads output until "Wait for ending..."; then reads the bound port from
  // the port hand-off segment, as the engine library does, and removes it.
  // The limit only bounds a hang: a sanitizer build of the service takes
  // seconds to start on a busy machine.
  bool WaitReady(int timeout_ms = 30000);
  int port() const { return port_; }

  // Reads output lines until one starts with `prefix` (true) or the time-out.
  bool WaitForLine(const std::string& prefix, int timeout_ms = 5000);
  // Every line read so far, without their newlines.
  const std::vector<std::string>& lines() const { return lines_; }
  // Reads the rest of the output until the program closes it.
  void ReadToEnd(int timeout_ms = 5000);
  // The exit code, or -1 when the program has not ended in time (or was
  // killed by a signal).
  int WaitExit(int timeout_ms = 5000);

  // The fake engine's trace lines, and a wait for a line containing `text`.
  std::vector<std::string> TraceLines() const;
  bool WaitForTrace(const std::string& text, int timeout_ms = 3000) const;
  // Everything in the service's log files.
  std::string LogText() const;

 private:
  kiv_test::ScopedTempDir dir_;
  kiv_test::ChildProcess child_;
  std::vector<std::string> lines_;
  int port_ = 0;
};

using kiv_test::FreeLoopbackPort;

#endif  // TEST_SERVICE_SERVICE_PROCESS_H_
