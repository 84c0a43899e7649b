#ifndef TEST_SUPPORT_PROC_STAT_H_
#define TEST_SUPPORT_PROC_STAT_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_test {

// Numeric field `number` of the stat line at `path` (/proc/<pid>/stat or
// /proc/<pid>/task/<tid>/stat), numbered from 1 as proc(5) numbers them: 4
// is the parent, 9 the flags, 14 and 15 the user and system time. Empty when
// the file cannot be read, the field is missing or not a number (3, the
// state, is a letter). The command name may hold blanks and parentheses, so
// fields are counted from the last ')'.
std::optional<long long> ProcStatField(const std::string& path, int number);

// The whole stat line at `path`; empty when it cannot be read.
std::string ProcStatLine(const std::string& path);

// The user and system time a process has used, in seconds (utime + stime of
// /proc/<pid>/stat); empty when its stat cannot be read.
std::optional<double> ProcessCpuSeconds(pid_t pid);

// A process's CPU in per cent of one core over the next `seconds` of wall
// time, which the caller spends asleep; empty when its stat cannot be read.
std::optional<double> ProcessCpuPercentOver(pid_t pid, int seconds);

// One thread name's share of a process's CPU over a window; the threads of
// one name (one per call, say) are summed.
struct ThreadCpuShare {
  std::string name;
  double percent = 0;             // Of one core, time on a processor.
  double wakeups_per_second = 0;  // Voluntary context switches.
};

// A process's CPU over a window, whole and by thread name.
struct ProcessCpuWindow {
  double percent = 0;                  // Of one core.
  std::vector<ThreadCpuShare> threads;  // Largest share first.
};

// The process's CPU over the next `seconds` of wall time, which the caller
// spends asleep, with each thread name's share (threads that start or end
// inside the window are left out of the shares, not of the whole); empty
// when the process's stat cannot be read.
std::optional<ProcessCpuWindow> ProcessCpuWindowOver(pid_t pid, int seconds);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PROC_STAT_H_
