/*
 * Measures CPU and memory load from /proc and getrusage and formats it as JSON text. The two CPU
 * probes turn running totals into shares by comparing them with the sample of their previous call,
 * kept in one process-wide state under a lock, so each call also sets the start of the next
 * interval. BuildLoadReport takes one sample of everything and passes it to FormatLoadReport,
 * which may run top when the machine is busy through other processes. That run blocks the caller
 * until top has ended.
 */
#include "ua/api/linux_api/linux_client_api/process_load_probes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <json/json.h>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Passed to posix_spawnp, so top runs with the environment of the service.
extern char** environ;

namespace {

constexpr char kLogTag[] = "LinuxServer";
constexpr char kLogClass[] = "KivRtcLinuxEngineImpl";
// Includes the closing NUL; longer top output is cut off at 4095 characters.
constexpr size_t kTopSnapshotCapacity = 4096;

// Totals of the previous samples, not shares. Zeros mean that no sample was taken yet.
struct ProbeState {
  rtc::Mutex mutex;
  long double user RTC_GUARDED_BY(mutex) = 0;
  long double nice RTC_GUARDED_BY(mutex) = 0;
  long double system RTC_GUARDED_BY(mutex) = 0;
  long double idle RTC_GUARDED_BY(mutex) = 0;
  int64_t process_cpu_us RTC_GUARDED_BY(mutex) = 0;
  int64_t wall_us RTC_GUARDED_BY(mutex) = 0;
};

ProbeState& State() {
  static ProbeState* state = new ProbeState;  // outlives every caller
  return *state;
}

int64_t ToMicros(const timeval& tv) {
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

std::string FormatLongDouble(long double value) {
  char text[64];
  // %Lf prints six decimals, so 42.5 becomes "42.500000".
  snprintf(text, sizeof(text), "%Lf", value);
  return text;
}

std::string WriteCompact(const Json::Value& value) {
  Json::FastWriter writer;
  // FastWriter ends its text with a newline, which is therefore part of both the report and the
  // profile.
  return writer.write(value);
}

}  // namespace

long double SystemCpuUsage() {
  FILE* file = fopen("/proc/stat", "r");
  if (!file)
    return 0;
  long double user = 0, nice = 0, system = 0, idle = 0;
  // The first line of /proc/stat sums up all processors; %*s skips its label, and the fields after
  // idle are not counted.
  int fields = fscanf(file, "%*s %Lf %Lf %Lf %Lf", &user, &nice, &system, &idle);
  fclose(file);
  if (fields != 4)
    return 0;
  ProbeState& state = State();
  rtc::MutexLock lock(&state.mutex);
  long double busy = user + nice + system;
  long double previous_busy = state.user + state.nice + state.system;
  long double total = busy + idle;
  long double previous_total = previous_busy + state.idle;
  state.user = user;
  state.nice = nice;
  state.system = system;
  state.idle = idle;
  // Counters that did not move give no measurable share: report an idle machine.
  if (total == previous_total)
    return 0;
  // With busy going from 300 to 360 and idle from 700 to 740, the total grows by 100 and the share
  // is 60 / 100 = 0.6.
  return (busy - previous_busy) / (total - previous_total);
}

long double ProcessCpuUsage() {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0)
    return 0;
  timeval now;
  gettimeofday(&now, nullptr);
  int64_t wall = ToMicros(now);
  int64_t cpu = ToMicros(usage.ru_utime) + ToMicros(usage.ru_stime);
  ProbeState& state = State();
  rtc::MutexLock lock(&state.mutex);
  float result = 0;
  bool first = state.process_cpu_us == 0 && state.wall_us == 0;
  // An unchanged clock would mean a division by zero; the result then stays 0.
  if (!first && wall != state.wall_us) {
    // sysconf can return -1, hence the lower bound of 1 for the divisor.
    long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    // 500000 us of CPU time in 1000000 us on 4 processors gives 0.5 / 4 = 0.125; the two factors
    // of 100 cancel out.
    result = static_cast<float>(cpu - state.process_cpu_us) * 100.f /
             static_cast<float>(wall - state.wall_us) / static_cast<float>(processors) / 100.f;
  }
  state.process_cpu_us = cpu;
  state.wall_us = wall;
  return result;
}

long ResidentMemoryBytes() {
  FILE* file = fopen("/proc/self/statm", "r");
  if (!file)
    return -1;
  int pages = 0;
  // The second field of statm is the resident size, counted in pages: 2560 pages of 4096 bytes
  // make 10485760 bytes.
  int fields = fscanf(file, "%*s%d", &pages);
  fclose(file);
  if (fields != 1)
    return -1;
  return static_cast<long>(pages) * sysconf(_SC_PAGESIZE);
}

void ReadTopSnapshot(char* buffer, size_t capacity) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing else of the service reaches the probe: libcurl makes some of its
  // descriptors without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  char* const argv[] = {const_cast<char*>("top"), const_cast<char*>("-bHi"),
                        const_cast<char*>("-n"), const_cast<char*>("1"), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, "top", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or fgets would never see the end of the output after
  // top exits.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return;
  }
  FILE* output = fdopen(pipe_fds[0], "r");
  if (!output) {
    close(pipe_fds[0]);
  } else {
    char line[256];
    size_t used = strnlen(buffer, capacity);
    while (used + 1 < capacity && fgets(line, sizeof(line), output)) {
      int written = snprintf(buffer + used, capacity - used, "%s", line);
      if (written < 0)
        break;
      // snprintf returns the length it wanted to write. With capacity 4096, used 4000 and a line
      // of 200, used becomes 4095, not 4200, and the loop ends.
      used = std::min(capacity - 1, used + static_cast<size_t>(written));
    }
    fclose(output);  // the child may see SIGPIPE if it had more to say
  }
  // Reaps the child so that no zombie stays behind, also when fdopen failed. The read end is
  // closed by now, so top cannot hang on a full pipe while it is waited for.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string FormatLoadReport(const LoadSample& sample, int* abnormal_load_count,
                             const TopSnapshotReader& read_snapshot) {
  long double s = sample.system_cpu;
  // The shares come from separate measurements, so the process may seem to exceed the system; the
  // cap keeps the difference from going negative.
  long double q = std::min(sample.process_cpu, s);
  // At s 0.90 a process share of 0.70 counts as abnormal, one of 0.80 does not.
  if (s >= 0.85L && s - q >= 0.15L) {
    if (*abnormal_load_count <= 99 && *abnormal_load_count % 10 == 0) {
      char snapshot[kTopSnapshotCapacity] = {0};
      read_snapshot(snapshot, sizeof(snapshot));
      if (snapshot[0] != '\0') {
        RTC_LOG_TAG(LS_WARNING, kLogTag, kLogClass)
            << "abnormal cpu, sys_cpu_usage: " << static_cast<double>(s)
            << ", process_cpu_usage: " << static_cast<double>(q) << ", pid: " << getpid()
            << ", tid: " << syscall(SYS_gettid) << ", top info: \n" << snapshot;
      }
    }
    // Counts on past 99 and also when no snapshot was logged; only the snapshots stop.
    ++*abnormal_load_count;
  }
  char memory[32];
  // An unknown size is reported as "-1".
  snprintf(memory, sizeof(memory), "%ld", sample.memory_bytes);
  Json::Value report(Json::objectValue);
  report["cpu_usage"] = FormatLongDouble(q * 100);
  report["mem_usage"] = memory;
  report["system_cpu_usage"] = FormatLongDouble(s * 100);
  return WriteCompact(report);
}

std::string BuildLoadReport(int* abnormal_load_count) {
  LoadSample sample;
  sample.process_cpu = ProcessCpuUsage();
  sample.system_cpu = SystemCpuUsage();
  sample.memory_bytes = ResidentMemoryBytes();
  return FormatLoadReport(sample, abnormal_load_count);
}

std::string BuildPlatformProfile() {
  utsname names;
  if (uname(&names) != 0) {
    RTC_LOG_TAG(LS_ERROR, kLogTag, kLogClass) << "get system info error";
    return "";
  }
  Json::Value profile(Json::objectValue);
  profile["os_name"] = names.sysname;
  profile["os_version"] = names.version;
  profile["access"] = "Ethernet";
  std::string text = WriteCompact(profile);
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass)
      << "KivRtcLinuxEngineImpl::OnCollectPlatformProfile str " << text;
  return text;
}
