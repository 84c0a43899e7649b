#include "test/participation/participant_process.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "test/support/free_port.h"
#include "test/support/proc_stat.h"
#include "test/support/service_leftovers.h"
#include "test/support/test_ownership.h"

namespace kiv_test {

namespace {

using Clock = std::chrono::steady_clock;

// The library's line on starting the service, and the service's own.
const char kServiceStarted[] = "create a progress and pid is ";
const char kServiceRunning[] = "current pid: ";

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::vector<std::string> ApplicationArguments(const std::string& log_path,
                                              const ParticipantProcess::Options& options) {
  const std::string port = std::to_string(FreeLoopbackPort());
  std::vector<std::string> arguments;
  if (!options.environment.empty()) {
    // env execs the application in its own process: the pid stays the
    // application's, the parent of its service.
    arguments.push_back("env");
    arguments.insert(arguments.end(), options.environment.begin(), options.environment.end());
  }
  const std::string service_dir = options.service_dir.empty() ? KIV_SERVICE_DIR : options.service_dir;
  arguments.push_back(PARTICIPANT_APP);
  if (options.h5_mode) arguments.push_back("--h5mode");
  arguments.insert(arguments.end(), {service_dir, log_path, port, port});
  if (!options.trusted_ca.empty()) arguments.push_back(options.trusted_ca);
  return arguments;
}

// Where the SDK reads the stored local configuration below its log path.
std::string LocalConfigurationFile(const std::string& log_path) {
  return log_path + "/Kiv_RTC_Log_Client/Kiv_RTC_INFO/LOCAL_CONF";
}

// The stored form of a local configuration: one JSON object of strings.
std::string LocalConfigurationJson(const std::map<std::string, std::string>& keys) {
  std::string json = "{";
  for (const auto& key : keys) json += (json.size() > 1 ? ",\"" : "\"") + key.first + "\":\"" + key.second + "\"";
  return json + "}";
}

// `log_path`, with the options' local configuration stored there (checked
// once the application runs).
std::string WithLocalConfiguration(const std::string& log_path,
                                   const ParticipantProcess::Options& options) {
  if (options.local_configuration.empty()) return log_path;
  for (const std::string& part : {log_path + "/Kiv_RTC_Log_Client", log_path + "/Kiv_RTC_Log_Client/Kiv_RTC_INFO"})
    mkdir(part.c_str(), 0700);
  std::ofstream(LocalConfigurationFile(log_path), std::ios::binary)
      << LocalConfigurationJson(options.local_configuration);
  return log_path;
}

// The parent of `pid` from /proc/<pid>/stat, 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  return static_cast<pid_t>(ProcStatField("/proc/" + std::to_string(pid) + "/stat", 4).value_or(0));
}

}  // namespace

ParticipantProcess::ParticipantProcess(const Options& options)
    : own_log_dir_(options.log_path.empty() ? std::make_unique<ScopedTempDir>("kiv_participant_")
                                            : nullptr),
      log_path_(WithLocalConfiguration(own_log_dir_ ? own_log_dir_->path() : options.log_path,
                                       options)),
      process_(ApplicationArguments(log_path_, options), true) {
  // Generous: a loaded two-core machine starting many services at once takes
  // seconds per start (the service builds its media engine first).
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  // A run with another configuration than asked for would measure the wrong
  // thing: never ready.
  if (!options.local_configuration.empty() &&
      ScopedTempDir::ReadFile(LocalConfigurationFile(log_path_)) !=
          LocalConfigurationJson(options.local_configuration)) {
    fprintf(stderr, "cannot write the local configuration below %s\n", log_path_.c_str());
    return;
  }
  while (!ready_ && ReadOne(RemainingMs(deadline))) {
    if (lines_.back().compare(0, 9, "NO ENGINE") == 0) break;
    ready_ = lines_.back() == "READY";
  }
}

ParticipantProcess::~ParticipantProcess() {
  if (process_.started() && !released_) Release(5000);
}

std::string ParticipantProcess::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

bool ParticipantProcess::ReadOne(int timeout_ms) {
  std::string line;
  if (!process_.ReadLine(&line, timeout_ms)) return false;
  Note(line);
  return true;
}

bool ParticipantProcess::ReadPrinted() {
  std::string line;
  if (!process_.ReadLineNow(&line)) return false;
  Note(line);
  return true;
}

void ParticipantProcess::Note(const std::string& line) {
  if (line.compare(0, 6, "EVENT ") == 0) events_.push_back(line.substr(6));
  for (const char* prefix : {kServiceStarted, kServiceRunning}) {
    const size_t at = line.find(prefix);
    // The two programs share one output, so a line may be cut by the other
    // program's text: a pid counts only if it is the application's child.
    if (service_pid_ == 0 && at != std::string::npos) {
      const pid_t candidate = atoi(line.c_str() + at + strlen(prefix));
      if (candidate > 0 && ParentOf(candidate) == process_.pid()) {
        service_pid_ = candidate;
        service_start_time_ = StartTimeOf(candidate);
        NoteService(candidate, service_start_time_);
      }
    }
  }
  lines_.push_back(line);
}

int ParticipantProcess::Call(const std::string& command) {
  if (!process_.Write(command + "\n")) return -1;
  const std::string name = command.substr(0, command.find(' '));
  const std::string answer = "CALL " + name + " ";
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (ReadOne(RemainingMs(deadline))) {
    if (lines_.back().compare(0, answer.size(), answer) == 0) {
      return atoi(lines_.back().c_str() + answer.size());
    }
  }
  return -1;
}

long ParticipantProcess::StopRecording(double* origin_s) {
  const size_t origins = CountEvents("heard-origin:");
  const long blocks = Call("stoprecord");
  // The origin comes before the call's answer.
  const std::string origin = WaitForEventPrefix("heard-origin:", origins + 1, 0);
  *origin_s = origin.empty() ? 0 : atof(origin.c_str() + strlen("heard-origin:"));
  return blocks;
}

bool ParticipantProcess::Join(const std::string& channel, const std::string& user,
                              const std::string& gslb, const std::vector<std::string>& agents) {
  std::string command = "join " + channel + " " + user + " " + gslb;
  for (const std::string& agent : agents) command += " " + agent;
  return Call(command) == 0;
}

bool ParticipantProcess::Leave() { return Call("leave") == 0; }

bool ParticipantProcess::Publish() { return Call("publish") == 0; }

bool ParticipantProcess::SetJoinProfile(int channel_profile, int client_role, int publish_mode,
                                        bool audio_only) {
  return Call("profile " + std::to_string(channel_profile) + " " + std::to_string(client_role) +
              " " + std::to_string(publish_mode) + (audio_only ? " 1" : " 0")) == 0;
}

bool ParticipantProcess::SetExternalVideoSource(int source_type, bool enable) {
  return Call("extvideo " + std::to_string(source_type) + (enable ? " 1" : " 0")) == 0;
}

int ParticipantProcess::PushVideoFile(const std::string& path, int format, int width, int height,
                                      int source_type) {
  return Call("pushvideo " + path + " " + std::to_string(format) + " " + std::to_string(width) +
              " " + std::to_string(height) + " " + std::to_string(source_type));
}

bool ParticipantProcess::Release(int timeout_ms) {
  released_ = true;
  process_.CloseStdin();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (ReadOne(RemainingMs(deadline))) {
  }
  const int status = process_.Wait(RemainingMs(deadline));
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<int> ParticipantProcess::ServiceExitStatus() const {
  if (service_pid_ <= 0) return std::nullopt;
  // The library's trace line on reaping it.
  const std::string prefix = "[debug] service " + std::to_string(service_pid_) + " ended, status ";
  for (const std::string& line : lines_) {
    if (line.compare(0, prefix.size(), prefix) == 0) return atoi(line.c_str() + prefix.size());
  }
  return std::nullopt;
}

std::vector<std::string> ParticipantProcess::ServiceLeftovers() const {
  std::vector<std::string> found;
  if (service_pid_ <= 0) {
    std::string seen = "no service pid seen in:";
    for (const std::string& line : lines_) seen += "\n" + line;
    return {seen};
  }
  // The library reaps its service before Release returns: no waiting here.
  // A process under the same pid that started at another time is a newcomer
  // that reuses the number (a busy machine wraps its pids quickly).
  if (service_start_time_ >= 0 && StartTimeOf(service_pid_) == service_start_time_) {
    found.push_back("process");
  }
  for (const std::string& left : LeftoversOf(service_pid_)) found.push_back(left);
  return found;
}

bool ParticipantProcess::WaitForEvent(const std::string& text, int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    for (const std::string& event : events_) {
      if (event == text) return true;
    }
    if (!ReadOne(RemainingMs(deadline))) return false;
  }
}

std::string ParticipantProcess::WaitForEventPrefix(const std::string& prefix, size_t nth,
                                                   int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    size_t found = 0;
    for (const std::string& event : events_) {
      if (event.compare(0, prefix.size(), prefix) == 0 && ++found == nth) return event;
    }
    if (!ReadOne(RemainingMs(deadline))) return std::string();
  }
}

size_t ParticipantProcess::CountEvents(const std::string& prefix) {
  while (ReadPrinted()) {
  }
  size_t n = 0;
  for (const std::string& event : events_) n += event.compare(0, prefix.size(), prefix) == 0;
  return n;
}

}  // namespace kiv_test
