#include "ua/api/linux_api/linux_client_api/process_load_probes.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace {

std::string CommandOutput(const std::vector<std::string>& argv) {
  kiv_test::ChildProcess child(argv);
  std::string text = child.ReadAll();
  child.Wait();
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// utime + stime of this process in clock ticks, from /proc/self/stat.
long long ProcessTicks() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {  // field 3 is the state
    if (i == 14)
      utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return utime + stime;
}

double MonotonicSeconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

TEST(ProcessLoadProbesTest, ProcessShareAgreesWithTheKernelsCounters) {
  ProcessCpuUsage();  // starts the interval
  long long ticks_before = ProcessTicks();
  double wall_before = MonotonicSeconds(CLOCK_MONOTONIC);
  // Half a second of work on this thread.
  double cpu_start = MonotonicSeconds(CLOCK_PROCESS_CPUTIME_ID);
  volatile unsigned sink = 0;
  while (MonotonicSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start < 0.5)
    sink = sink + 1;
  long double share = ProcessCpuUsage();
  double wall = MonotonicSeconds(CLOCK_MONOTONIC) - wall_before;
  double cpu = static_cast<double>(ProcessTicks() - ticks_before) / sysconf(_SC_CLK_TCK);
  double expected = cpu / wall / sysconf(_SC_NPROCESSORS_ONLN);
  EXPECT_NEAR(expected, static_cast<double>(share), 0.03 + expected * 0.1)
      << "cpu " << cpu << " s over " << wall << " s";
}

// The probes' first calls, in a fresh process of their own: the process share
// is 0 and the system share is measured from boot.
void CheckFirstCallsAndExit() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  long double user, nice, system, idle;
  stat >> cpu >> user >> nice >> system >> idle;
  long double from_boot = (user + nice + system) / (user + nice + system + idle);
  long double system_share = SystemCpuUsage();
  long double process_share = ProcessCpuUsage();
  long double next = SystemCpuUsage();
  bool ok = process_share == 0 && system_share > from_boot - 0.01L &&
            system_share < from_boot + 0.01L && next >= 0 && next <= 1;
  exit(ok ? 0 : 1);
}

TEST(ProcessLoadProbesTest, FirstCallsMeasureFromBootAndFromNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes: fresh probe state
  EXPECT_EXIT(CheckFirstCallsAndExit(), testing::ExitedWithCode(0), "");
}

TEST(ProcessLoadProbesTest, ResidentMemoryAgreesWithPs) {
  long bytes = ResidentMemoryBytes();
  long ps_kib = std::stol(
      CommandOutput({"/bin/ps", "-o", "rss=", "-p", std::to_string(getpid())}));
  EXPECT_NEAR(ps_kib * 1024.0, static_cast<double>(bytes), 4 << 20);
}

TEST(ProcessLoadProbesTest, PlatformProfileNamesTheKernel) {
  std::string expected = "{\"access\":\"Ethernet\",\"os_name\":\"" +
                         CommandOutput({"/bin/uname", "-s"}) + "\",\"os_version\":\"" +
                         CommandOutput({"/bin/uname", "-v"}) + "\"}\n";
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  EXPECT_EQ(expected, BuildPlatformProfile());
  EXPECT_TRUE(log.Contains("KivRtcLinuxEngineImpl::OnCollectPlatformProfile str {"));
}

TEST(ProcessLoadProbesTest, ReportsAbnormalLoadWithBoundedSnapshots) {
  struct Case {
    long double process, system;
    bool abnormal;
  };
  const Case cases[] = {
      {0.80L, 0.90L, false},  // the process explains most of the load
      {0.70L, 0.90L, true},
      {0.95L, 0.90L, false},  // above the system average: the system share counts
      {0.00L, 0.84L, false},  // the system is not busy enough
  };
  for (const Case& c : cases) {
    int count = 0;
    int snapshots = 0;
    FormatLoadReport({c.process, c.system, 1}, &count,
                     [&](char*, size_t) { ++snapshots; });
    EXPECT_EQ(c.abnormal ? 1 : 0, count) << c.process << " of " << c.system;
    EXPECT_EQ(c.abnormal ? 1 : 0, snapshots) << c.process << " of " << c.system;
  }

  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  int count = 0;
  int snapshots = 0;
  auto reader = [&](char* buffer, size_t capacity) {
    ++snapshots;
    snprintf(buffer, capacity, "PID USER\n");
  };
  for (int i = 0; i < 11; ++i)
    FormatLoadReport({0.1L, 0.95L, 1}, &count, reader);
  EXPECT_EQ(11, count);
  EXPECT_EQ(2, snapshots);  // the 1st and the 11th
  EXPECT_EQ(2, log.Count("abnormal cpu, sys_cpu_usage: "));
  EXPECT_TRUE(log.Contains(", top info: \nPID USER"));

  count = 100;
  FormatLoadReport({0.1L, 0.95L, 1}, &count, reader);
  EXPECT_EQ(2, snapshots);  // never beyond the first hundred
  EXPECT_EQ(101, count);

  count = 0;
  FormatLoadReport({0.1L, 0.95L, 1}, &count, [](char*, size_t) {});
  EXPECT_EQ(1, count);  // an empty snapshot logs nothing but still counts
  EXPECT_EQ(2, log.Count("abnormal cpu, sys_cpu_usage: "));
}

TEST(ProcessLoadProbesTest, ReportTextHasSixDecimalsAndTheMemoryFigure) {
  int count = 0;
  EXPECT_EQ("{\"cpu_usage\":\"0.000000\",\"mem_usage\":\"-1\",\"system_cpu_usage\":\"0.000000\"}\n",
            FormatLoadReport({0, 0, -1}, &count));
  EXPECT_EQ("{\"cpu_usage\":\"25.000000\",\"mem_usage\":\"4096\",\"system_cpu_usage\":\"50.000000\"}\n",
            FormatLoadReport({0.25L, 0.5L, 4096}, &count));
}

TEST(ProcessLoadProbesTest, TopRunsWithItsFixedArgumentsAndIsBounded) {
  kiv_test::ScopedTempDir dir("kiv_top_");
  // top makes its configuration directory under $XDG_CONFIG_HOME, else
  // $HOME/.config: the test's directory while the real top runs.
  const std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  const char* old_config = getenv("XDG_CONFIG_HOME");
  const std::string kept_config = old_config ? old_config : "";
  setenv("HOME", dir.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
  char buffer[4096] = {0};
  ReadTopSnapshot(buffer, sizeof(buffer));
  char small[64] = {0};
  ReadTopSnapshot(small, sizeof(small));
  setenv("HOME", old_home.c_str(), 1);
  if (old_config) {
    setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(0, strncmp(buffer, "top - ", 6)) << buffer;
  EXPECT_LT(strlen(buffer), sizeof(buffer));
  EXPECT_EQ(sizeof(small) - 1, strlen(small));

  // A stand-in top on PATH shows the exact argument vector, with no shell.
  std::string fake = dir.Write("top", "#!/bin/sh\necho \"args:$#:$1|$2|$3\"\n");
  chmod(fake.c_str(), 0700);
  std::string old_path = getenv("PATH");
  setenv("PATH", dir.path().c_str(), 1);
  char echoed[256] = {0};
  ReadTopSnapshot(echoed, sizeof(echoed));
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_STREQ("args:3:-bHi|-n|1\n", echoed);

  setenv("PATH", "/nonexistent", 1);
  char untouched[16] = "kept";
  ReadTopSnapshot(untouched, sizeof(untouched));
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_STREQ("kept", untouched);
}

}  // namespace
