#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_PROCESS_LOAD_PROBES_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_PROCESS_LOAD_PROBES_H_

#include <cstddef>
#include <functional>
#include <string>

// Process and system load as the service reports it with its statistics.
// The CPU probes measure the interval since their own previous call,
// process-wide; their stored samples are guarded by one lock.

// Busy share of the whole machine since the previous call, 0..1 (the first
// call measures from boot; 0 when /proc/stat is unreadable or did not move).
long double SystemCpuUsage();
// Share of the machine's total capacity used by this process since the
// previous call, 0..1 (0 on the first call).
long double ProcessCpuUsage();
// Resident memory of this process in bytes, -1 when unknown.
long ResidentMemoryBytes();
// Appends the output of `top -bHi -n 1` to the NUL-terminated `buffer`, up to
// `capacity` bytes in all; leaves it unchanged when top cannot be started.
// top is started directly with that fixed argument vector, never by a shell.
void ReadTopSnapshot(char* buffer, size_t capacity);

struct LoadSample {
  long double process_cpu = 0;
  long double system_cpu = 0;
  long memory_bytes = -1;
};
using TopSnapshotReader = std::function<void(char* buffer, size_t capacity)>;

// The load report text for `sample`: {"cpu_usage","mem_usage",
// "system_cpu_usage"} as JsonCpp's compact writer puts them. A busy system
// that this process does not explain counts one abnormal report in
// `*abnormal_load_count` and logs a `top` snapshot at the 1st, 11th, ... 91st.
std::string FormatLoadReport(const LoadSample& sample, int* abnormal_load_count,
                             const TopSnapshotReader& read_snapshot = ReadTopSnapshot);
// Samples the three probes and formats their report.
std::string BuildLoadReport(int* abnormal_load_count);
// {"os_name","os_version","access"} of this machine, empty when uname fails.
std::string BuildPlatformProfile();

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_PROCESS_LOAD_PROBES_H_
