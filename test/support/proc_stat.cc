/*
 * Measures CPU use from the counters in /proc. ProcStatField picks one number out of a stat line,
 * and ProcessCpuSeconds and ReadThreads build readings of a process and of its threads on it. The
 * counters only grow, so ProcessCpuWindowOver takes both readings before and after a sleep and
 * turns the differences into rates, summed by thread name.
 */
#include "test/support/proc_stat.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace kiv_test {

std::optional<long long> ProcStatField(const std::string& path, int number) {
  constexpr int kFirstFieldAfterName = 3;
  // Fields 1 and 2, the process id and the name, end at the ')' where the parsing starts.
  if (number < kFirstFieldAfterName) return std::nullopt;
  const std::string line = ProcStatLine(path);
  const size_t end_of_name = line.rfind(')');
  if (end_of_name == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(end_of_name + 1));
  std::string field;
  // In "42 (a b) S 7" the text after ')' yields S as field 3 and 7 as field 4.
  for (int i = kFirstFieldAfterName; i <= number; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  size_t used = 0;
  long long value = 0;
  // stoll throws when the field has no leading number, such as the state letter, or when the value
  // overflows.
  try {
    value = std::stoll(field, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // stoll stops at the first character that is no digit: "7x" gives 7 with one of two characters
  // used, and is refused.
  if (used != field.size()) return std::nullopt;
  return value;
}

std::string ProcStatLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::optional<double> ProcessCpuSeconds(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::optional<long long> utime = ProcStatField(stat, 14);
  const std::optional<long long> stime = ProcStatField(stat, 15);
  if (!utime || !stime) return std::nullopt;
  // Clock ticks to seconds: 250 ticks at 100 a second are 2.5 s.
  return static_cast<double>(*utime + *stime) / sysconf(_SC_CLK_TCK);
}

namespace {

// One thread's counters at one moment; they mean something only as a difference from another
// reading of the same thread.
struct ThreadReading {
  std::string name;
  double cpu_seconds = 0;
  long long voluntary_switches = 0;
};

// The thread's time on a processor from its schedstat line, in nanoseconds:
// the stat line's user and system times are counted in whole clock ticks
// (10 ms), too coarse for a thread that runs for 1 % of ten seconds.
std::optional<long long> ScheduledNanoseconds(const std::string& schedstat_path) {
  std::ifstream file(schedstat_path);
  long long nanoseconds = 0;
  // Only the first number of the line is taken. The extraction also fails when the file could not
  // be opened.
  if (!(file >> nanoseconds)) return std::nullopt;
  return nanoseconds;
}

// The name between the first '(' and the last ')' of a stat line.
std::string CommandName(const std::string& stat_line) {
  const size_t open = stat_line.find('('), close = stat_line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return stat_line.substr(open + 1, close - open - 1);
}

long long VoluntarySwitches(const std::string& status_path) {
  std::ifstream file(status_path);
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(file, line);) {
    // The key must stand at the start of the line, since "nonvoluntary_ctxt_switches:" contains it
    // as well.
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
  }
  return 0;
}

// Every thread of `pid` that could be read, by thread id.
std::map<std::string, ThreadReading> ReadThreads(pid_t pid) {
  std::map<std::string, ThreadReading> threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return threads;
  while (const dirent* entry = readdir(dir)) {
    const std::string tid = entry->d_name;
    if (tid == "." || tid == "..") continue;
    const std::string stat = tasks + "/" + tid + "/stat";
    const std::optional<long long> utime = ProcStatField(stat, 14);
    const std::optional<long long> stime = ProcStatField(stat, 15);
    // A thread may end between the listing and this read; it is then left out.
    if (!utime || !stime) continue;
    const std::optional<long long> scheduled = ScheduledNanoseconds(tasks + "/" + tid + "/schedstat");
    // Falls back to the coarser clock ticks when schedstat cannot be read.
    const double cpu_seconds = scheduled ? *scheduled / 1e9
                                         : static_cast<double>(*utime + *stime) / sysconf(_SC_CLK_TCK);
    threads[tid] = {CommandName(ProcStatLine(stat)), cpu_seconds,
                    VoluntarySwitches(tasks + "/" + tid + "/status")};
  }
  closedir(dir);
  return threads;
}

}  // namespace

std::optional<ProcessCpuWindow> ProcessCpuWindowOver(pid_t pid, int seconds) {
  const std::optional<double> before = ProcessCpuSeconds(pid);
  const std::map<std::string, ThreadReading> threads_before = ReadThreads(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::optional<double> after = ProcessCpuSeconds(pid);
  const std::map<std::string, ThreadReading> threads_after = ReadThreads(pid);
  // Divides by the measured time, not by the requested seconds, because the sleep may overrun and
  // the second readings take time too.
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!before || !after) return std::nullopt;
  ProcessCpuWindow window;
  window.percent = 100.0 * (*after - *before) / wall;
  std::map<std::string, ThreadCpuShare> by_name;
  for (const auto& [tid, reading] : threads_after) {
    const auto earlier = threads_before.find(tid);
    // A thread that started inside the window has no earlier reading to subtract. One that ended
    // is missing from threads_after already.
    if (earlier == threads_before.end()) continue;
    // The first thread of a name creates a zeroed entry and later ones add to it: 0.1 s and 0.2 s
    // over a wall time of 10 s make 3 per cent. The name is that of the later reading, so a thread
    // renamed meanwhile counts under its new name.
    ThreadCpuShare& share = by_name[reading.name];
    share.name = reading.name;
    share.percent += 100.0 * (reading.cpu_seconds - earlier->second.cpu_seconds) / wall;
    share.wakeups_per_second +=
        (reading.voluntary_switches - earlier->second.voluntary_switches) / wall;
  }
  for (const auto& [name, share] : by_name) window.threads.push_back(share);
  // The map hands the shares over in order of name, so they are sorted again by CPU.
  std::sort(window.threads.begin(), window.threads.end(),
            [](const ThreadCpuShare& a, const ThreadCpuShare& b) { return a.percent > b.percent; });
  return window;
}

std::optional<double> ProcessCpuPercentOver(pid_t pid, int seconds) {
  const std::optional<ProcessCpuWindow> window = ProcessCpuWindowOver(pid, seconds);
  if (!window) return std::nullopt;
  return window->percent;
}

}  // namespace kiv_test
