/*
 * Runs a service program as a child and gives tests its output, port, exit code, trace and logs.
 * Construction writes the script into the temporary directory before the child starts. WaitReady
 * must succeed before the port is usable, and the output readers share one list of lines, so a
 * line consumed by one wait is not seen by the next. The trace and log readers open the files
 * afresh on each call.
 */
#include "test/service/service_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "test/service/fake_linux_engine.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"

namespace {

std::vector<std::string> Arguments(const std::string& program, const std::string& log_path,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program, "--logpath=" + log_path};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Returns the directory's path so that it can be called inside the child's initializer, which puts
// the script in place before the program starts. An empty script still writes an empty file.
const std::string& WriteScript(const kiv_test::ScopedTempDir& dir,
                               const std::vector<std::string>& script) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  dir.Write(FakeLinuxEngine::kScriptFile, text);
  return dir.path();
}

}  // namespace

// The directory is declared before the child, so it exists when the child starts and is removed
// after the child object is destroyed.
ServiceProcess::ServiceProcess(const std::string& program,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& script, bool merge_stderr)
    : dir_("kiv_service_test_"),
      child_(Arguments(program, WriteScript(dir_, script), args), merge_stderr) {}

// Covers a child whose port segment was not taken by WaitReady, for example after a time-out.
ServiceProcess::~ServiceProcess() {
  if (child_.started()) RemovePortShm(child_.pid());
}

bool ServiceProcess::WaitForLine(const std::string& prefix, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string line;
  while (true) {
    // One deadline covers all lines: with 5000 ms allowed and 2000 spent on other output, the next
    // read gets 3000. Lines that do not match are kept too.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0 || !child_.ReadLine(&line, left)) return false;
    lines_.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
}

bool ServiceProcess::WaitReady(int timeout_ms) {
  if (!WaitForLine("Wait for ending...", timeout_ms)) return false;
  char buffer[kPortShmSize] = {0};
  if (ReadPortShm(child_.pid(), buffer) != 0) return false;
  RemovePortShm(child_.pid());
  // Text that is not a number gives 0, which counts as not ready.
  port_ = atoi(buffer);
  return port_ > 0;
}

void ServiceProcess::ReadToEnd(int timeout_ms) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0 || !child_.ReadLine(&line, left)) return;
    lines_.push_back(line);
  }
}

int ServiceProcess::WaitExit(int timeout_ms) {
  int status = child_.Wait(timeout_ms);
  // A signal death has no exit code, so it is reported as -1, like a time-out.
  if (status < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> ServiceProcess::TraceLines() const {
  std::ifstream trace(dir_.File(FakeLinuxEngine::kTraceFile));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(trace, line)) lines.push_back(line);
  return lines;
}

bool ServiceProcess::WaitForTrace(const std::string& text, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The file is searched before the clock is checked, so even a zero time-out makes one pass.
  do {
    for (const std::string& line : TraceLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// A missing log directory gives an empty string. Files are joined in directory order, which need
// not be by name or age.
std::string ServiceProcess::LogText() const {
  const std::string log_dir = dir_.path() + "/Kiv_RTC_Log_Client";
  std::string text;
  DIR* dir = opendir(log_dir.c_str());
  if (!dir) return text;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream file(log_dir + "/" + entry->d_name);
    std::stringstream contents;
    contents << file.rdbuf();
    text += contents.str();
  }
  closedir(dir);
  return text;
}
