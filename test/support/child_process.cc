/*
 * Runs a program with its stdin and stdout on pipes and reads its output by lines against a
 * deadline. The reading calls all go through NextLine, which serves buffered text before it
 * touches the pipe, so they can be mixed freely. Once Wait has reaped the child, signalling and
 * the destructor leave its pid alone, because the system may give that number to another process.
 * A descriptor of -1 means that this end is closed.
 */
#include "test/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "test/support/test_ownership.h"

extern char** environ;

namespace kiv_test {
namespace {

int64_t NowMs() {
  struct timespec ts;
  // A monotonic clock keeps changes of the system time from stretching or cutting a time-out.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool merge_stderr) {
  int out[2], in[2];
  // Close-on-exec keeps these ends out of other children; one holding the write end would delay
  // the end of output. The copies made by dup2 below do not carry the flag.
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // This process's environment, the child owned by this process's ledger.
  const std::string owner = OwnerEnvironmentEntry();
  // The extra one takes in the "=", so a longer variable name with the same beginning is not
  // dropped below.
  const size_t name_length = strlen(kOwnerVariable) + 1;
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (strncmp(*entry, owner.c_str(), name_length) != 0) environment.push_back(*entry);
  }
  environment.push_back(const_cast<char*>(owner.c_str()));
  environment.push_back(nullptr);
  // The argument and environment arrays are complete before the fork, since allocating memory in
  // the child of a threaded process can deadlock.
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    if (merge_stderr) dup2(out[1], STDERR_FILENO);
    dup2(in[0], STDIN_FILENO);
    execvpe(args[0], args.data(), environment.data());
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which sees exit status 127 although started() is true.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or reading would never reach the end of
  // output.
  close(out[1]);
  close(in[0]);
  if (pid_ < 0) {
    close(out[0]);
    close(in[1]);
    return;
  }
  stdout_fd_ = out[0];
  stdin_fd_ = in[1];
}

ChildProcess::~ChildProcess() {
  CloseStdin();
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait needs no time-out.
    waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

bool ChildProcess::ReadLine(std::string* line, int timeout_ms) {
  return NextLine(line, timeout_ms, false);
}

bool ChildProcess::ReadLineNow(std::string* line) { return NextLine(line, 0, true); }

bool ChildProcess::NextLine(std::string* line, int timeout_ms, bool printed_only) {
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      *line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return true;
    }
    if (stdout_fd_ < 0) return false;
    // With printed_only the poll time is 0, yet the loop goes on while data is ready, so a line
    // longer than one chunk is still put together.
    const int64_t left = printed_only ? 0 : deadline - NowMs();
    if (left <= 0 && !printed_only) return false;
    struct pollfd p = {stdout_fd_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[4096];
    ssize_t n = read(stdout_fd_, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    // At the end of output, text without a final newline is handed out once as the last line;
    // later calls find the descriptor closed.
    if (n <= 0) {
      close(stdout_fd_);
      stdout_fd_ = -1;
      if (buffer_.empty()) return false;
      *line = buffer_;
      buffer_.clear();
      return true;
    }
    buffer_.append(chunk, n);
  }
}

bool ChildProcess::WaitForLine(const std::string& prefix, std::string* rest, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  std::string line;
  // Passing on only the time left makes the limit cover the whole search and not each line. Lines
  // that do not match are consumed.
  while (ReadLine(&line, static_cast<int>(std::max<int64_t>(0, deadline - NowMs())))) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      if (rest) *rest = line.substr(prefix.size());
      return true;
    }
  }
  return false;
}

std::string ChildProcess::ReadAll(int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  std::string all, line;
  while (ReadLine(&line, static_cast<int>(std::max<int64_t>(0, deadline - NowMs())))) {
    // The last line gets a newline even if the child printed none.
    all += line + "\n";
  }
  return all;
}

bool ChildProcess::Write(const std::string& text) {
  if (stdin_fd_ < 0) return false;
  // A partial write counts as a failure, though the child may already have received some of the
  // text.
  return write(stdin_fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseStdin() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
}

bool ChildProcess::Signal(int signal_number) {
  if (pid_ <= 0 || reaped_) return false;
  return kill(pid_, signal_number) == 0;
}

int ChildProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      // This is the raw status word, so an exit code of 1 comes back as 256; WEXITSTATUS extracts
      // the code.
      return status;
    }
    // Checked after waitpid, so even a time-out of 0 looks once.
    if (r < 0 || NowMs() >= deadline) return -1;
    usleep(5000);
  }
}

bool ChildProcess::WaitEnded(int timeout_ms) {
  if (pid_ <= 0 || reaped_) return false;
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    // Cleared each time, because with WNOHANG waitid also succeeds while the child still runs, and
    // si_pid then has to read as 0.
    siginfo_t info = {};
    if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == pid_) return true;
    if (NowMs() >= deadline) return false;
    usleep(5000);
  }
}

int StartFixtureAndReadPort(ChildProcess* fixture, int timeout_ms) {
  std::string rest;
  if (!fixture->started() || !fixture->WaitForLine("PORT ", &rest, timeout_ms)) return 0;
  return atoi(rest.c_str());
}

std::string FixturePath(const std::string& name) {
  return std::string(KIV_SOURCE_DIR) + "/test/fixtures/" + name;
}

}  // namespace kiv_test
