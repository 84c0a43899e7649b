// Many calls at once on one machine: ten pairs of applications of the engine
// library (twenty production core services, at the library's defaults), each
// pair in a two-way call of its own (its own namespaces, coturn, forwarding
// stand-in and room server, so its own channel), alice pushing speech
// (espeak-ng's) and bob the same reversed, five of the pairs also their
// camera (ffmpeg's testsrc2, 640x360 I420 at 30 fps), each file over and
// over.
// Each pair runs on a thread of its own (its namespaces are that thread's);
// the ten start pushing at once and run for kCallSeconds, every participant's
// reception sampled every 10 s. From the second interval on every
// participant receives its partner's sound, and in a video pair its
// pictures, by the long call's floors; and over the intervals after the
// first, no service uses more than twice the CPU a service of a pair of the
// same kind used alone on the machine just before (one audio pair, then one
// video pair).
// Printed beside: each kind's CPU per service alone and among the ten, the
// whole machine's CPU per call among the ten, and one aiortc pair's per
// participant (the audio anchor, forwarding_anchor.py, through the same
// stand-in).
// Twenty services want the machine's cores to themselves: ctest does not run
// it; `make many-calls` does.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/child_process.h"
#include "test/support/frame_number_code.h"
#include "test/support/proc_stat.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/event.h"

namespace kiv_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairs = 10;
constexpr int kVideoPairs = 5;
constexpr int kCallSeconds = 60;
constexpr int kSampleSeconds = 10;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kMaterialFrames = 300;
// What the library's default camera profile (640x480) sends of what is
// pushed.
constexpr int kProfileFps = 15;
// The long call's floors: half the 10 ms blocks the observer is due and half
// the pictures the profile sends, in every interval but the first.
constexpr double kMediaShareFloor = 0.5;
// A service among the ten may use up to this many times its kind's CPU alone.
constexpr double kCpuGrowthBound = 2.0;

// The material both kinds of pair push.
struct Material {
  std::string pushed[2];  // alice's, bob's
  TwoApplicationCall::PushedVideo video;
};

// What one pair's run gave.
struct PairRun {
  bool video = false;
  std::string error;
  // Over the intervals after the first, in per cent of one core: each
  // service's CPU, and each application's.
  double cpu_percent[2] = {0, 0};
  double application_cpu_percent[2] = {0, 0};
  struct Interval {
    double seconds = 0;
    TwoApplicationCall::Received received[2];
  };
  std::vector<Interval> intervals;
};

// The machine's busy and total jiffies (the first line of /proc/stat).
struct MachineCpu {
  long long busy = 0;
  long long total = 0;
};

MachineCpu ReadMachineCpu() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
            steal = 0;
  stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  MachineCpu read;
  read.busy = user + nice + system + irq + softirq + steal;
  read.total = read.busy + idle + iowait;
  return read;
}

// The cores the machine kept busy between two reads, in per cent of one.
double BusyPercent(const MachineCpu& before, const MachineCpu& after) {
  const long long total = after.total - before.total;
  if (total <= 0) return 0;
  return 100.0 * std::thread::hardware_concurrency() * (after.busy - before.busy) / total;
}

// Sets up one pair's call on the calling thread (its namespaces become the
// thread's), tells `ready`, waits for `go`, then pushes and samples for
// kCallSeconds and ends the call.
void RunPair(const Material& material, rtc::Event* ready, rtc::Event* go, PairRun* run) {
  TwoApplicationCall::Options options;
  options.video = run->video;
  TwoApplicationCall call(options);
  if (!call.network_ok() || !call.Start() || !call.JoinAndConnect()) {
    run->error = call.error();
    ready->Set();
    return;
  }
  ready->Set();
  go->Wait(rtc::Event::kForever);
  const int cycles = kCallSeconds / (kMaterialFrames / 30) + 2;
  if (!call.StartPushing(material.pushed[0], material.pushed[1],
                         run->video ? &material.video : nullptr, cycles)) {
    run->error = call.error();
    return;
  }
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  Clock::time_point cpu_from_time;
  // Each side's service and application, and what each had used by the end
  // of the first interval.
  pid_t pids[2][2];
  double cpu_from[2][2] = {{0, 0}, {0, 0}};
  for (int i = 0; i < 2; ++i) {
    pids[i][0] = call.app(static_cast<TwoApplicationCall::Name>(i))->service_pid();
    pids[i][1] = call.app(static_cast<TwoApplicationCall::Name>(i))->pid();
  }
  for (int k = 1; k * kSampleSeconds <= kCallSeconds; ++k) {
    // The samples are paced by the wall clock: the call's own time.
    std::this_thread::sleep_until(start + std::chrono::seconds(k * kSampleSeconds));
    PairRun::Interval interval;
    for (int i = 0; i < 2; ++i)
      interval.received[i] = call.ReceivedSince(static_cast<TwoApplicationCall::Name>(i));
    const Clock::time_point now = Clock::now();
    interval.seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    run->intervals.push_back(interval);
    if (k == 1) cpu_from_time = now;
    const double span = std::chrono::duration<double>(now - cpu_from_time).count();
    for (int i = 0; i < 2; ++i) {
      for (int process = 0; process < 2; ++process) {
        const std::optional<double> read = ProcessCpuSeconds(pids[i][process]);
        if (!read) {
          // A figure of 0 would pass the CPU bound unseen.
          run->error = "no CPU figure for process " + std::to_string(pids[i][process]);
          break;
        }
        const double cpu = *read;
        if (k == 1) {
          cpu_from[i][process] = cpu;
        } else {
          (process == 0 ? run->cpu_percent : run->application_cpu_percent)[i] =
              100.0 * (cpu - cpu_from[i][process]) / span;
        }
      }
    }
  }
  if (!call.StopPushing() || !call.LeaveAndRelease()) run->error = call.error();
}

// Runs `runs` at once, each on its own thread; the machine's CPU over their
// pushes in *busy_percent.
void RunPairs(const Material& material, std::vector<PairRun>* runs, double* busy_percent) {
  std::vector<std::unique_ptr<rtc::Event>> ready;
  rtc::Event go(true, false);
  std::vector<std::thread> threads;
  for (PairRun& run : *runs) {
    ready.push_back(std::make_unique<rtc::Event>(true, false));
    threads.emplace_back(RunPair, std::cref(material), ready.back().get(), &go, &run);
  }
  for (auto& event : ready) event->Wait(rtc::Event::kForever);
  const MachineCpu before = ReadMachineCpu();
  go.Set();
  for (std::thread& thread : threads) thread.join();
  *busy_percent = BusyPercent(before, ReadMachineCpu());
}

// Each participant's reception in every interval after the first.
void ExpectMediaArrived(const std::vector<PairRun>& runs) {
  const char* names[2] = {"alice", "bob"};
  for (size_t pair = 0; pair < runs.size(); ++pair) {
    const PairRun& run = runs[pair];
    ASSERT_EQ("", run.error) << "pair " << pair;
    for (size_t k = 1; k < run.intervals.size(); ++k) {
      const PairRun::Interval& interval = run.intervals[k];
      for (int i = 0; i < 2; ++i) {
        const TwoApplicationCall::Received& got = interval.received[i];
        EXPECT_GE(got.audio_blocks, kMediaShareFloor * interval.seconds * 100)
            << "pair " << pair << ": " << names[i] << " in interval " << k;
        if (run.video) {
          EXPECT_GE(got.video_frames, kMediaShareFloor * interval.seconds * kProfileFps)
              << "pair " << pair << ": " << names[i] << " in interval " << k;
        }
      }
    }
  }
}

// The lowest share of what was due that a participant received in an
// interval after the first: of the 10 ms audio blocks, or with `pictures`
// of the pictures the profile sends (video pairs).
double LowestShare(const std::vector<PairRun>& runs, bool pictures) {
  double lowest = 1e9;
  for (const PairRun& run : runs) {
    if (pictures && !run.video) continue;
    for (size_t k = 1; k < run.intervals.size(); ++k) {
      const PairRun::Interval& interval = run.intervals[k];
      for (const TwoApplicationCall::Received& got : interval.received) {
        lowest = std::min(lowest, pictures ? got.video_frames / (interval.seconds * kProfileFps)
                                           : got.audio_blocks / (interval.seconds * 100));
      }
    }
  }
  return lowest;
}

// The mean over the participants of the pairs of one kind of each one's
// service CPU, or with `with_application` its service's and application's.
double MeanCpu(const std::vector<PairRun>& runs, bool video, bool with_application = false) {
  double sum = 0;
  int count = 0;
  for (const PairRun& run : runs) {
    if (run.video != video) continue;
    for (int i = 0; i < 2; ++i) {
      sum += run.cpu_percent[i] + (with_application ? run.application_cpu_percent[i] : 0);
      ++count;
    }
  }
  return count ? sum / count : 0;
}

// One aiortc pair through the forwarding stand-in on a clean link, in a
// network namespace of its own: each aiortc process's CPU over its push, in
// per cent of one core (their mean); negative with the reason in *why when
// it did not run.
double AiortcPairCpu(std::string* why) {
  ScopedNetNamespace net;
  if (!net.ok() || !net.Run({"ip", "link", "set", "lo", "up"}) ||
      !net.Run({"ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1"}) ||
      !net.Run({"ip", "addr", "add", "203.0.113.1/24", "dev", "v0"}) ||
      !net.Run({"ip", "link", "set", "v0", "up"}) || !net.Run({"ip", "link", "set", "v1", "up"})) {
    *why = "no network namespace";
    return -1;
  }
  ScopedTempDir out("kiv_many_calls_anchor_");
  const std::string output =
      RunCommand("/usr/bin/python3 '" + FixturePath("forwarding_anchor.py") + "' --calls --out '" +
                 out.path() + "' --loss 0 2>&1");
  const size_t line = output.rfind("{\"loss\"");
  const Json::Value run = ParseJson(line == std::string::npos ? "" : output.substr(line));
  if (!run.isObject()) {
    *why = "the anchor failed: " + output.substr(0, 2000);
    return -1;
  }
  return (run["peers"]["alice"]["cpu_percent"].asDouble() +
          run["peers"]["bob"]["cpu_percent"].asDouble()) /
         2;
}

TEST(ManyCallsTest, TenPairsAtOnceHearAndSeeTheirPartners) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir made_in("kiv_many_calls_material_");
  Material material;
  std::string tone, made;
  ASSERT_TRUE(MakeCallMaterial(made_in, &material.pushed[0], &tone, &made)) << made;
  material.pushed[1] = made_in.File("reversed.wav");
  ASSERT_EQ(0, RunCommand({"sox", "-V1", material.pushed[0], material.pushed[1], "reverse"}));
  material.video.width = kWidth;
  material.video.height = kHeight;
  material.video.raw = MakeNumberedVideo(made_in.path(), "testsrc2.yuv", "testsrc2", kWidth,
                                         kHeight, kMaterialFrames, &made);
  ASSERT_FALSE(material.video.raw.empty()) << made;

  // Each kind alone first.
  double alone[2] = {0, 0};  // audio, video: a service's
  double alone_participant[2] = {0, 0};  // its service's and application's
  for (bool video : {false, true}) {
    std::vector<PairRun> runs(1);
    runs[0].video = video;
    double busy = 0;
    RunPairs(material, &runs, &busy);
    ExpectMediaArrived(runs);
    alone[video] = MeanCpu(runs, video);
    alone_participant[video] = MeanCpu(runs, video, true);
  }
  ASSERT_FALSE(HasFailure()) << "a pair alone did not hold";

  std::vector<PairRun> runs(kPairs);
  for (int pair = 0; pair < kVideoPairs; ++pair) runs[pair].video = true;
  double busy = 0;
  RunPairs(material, &runs, &busy);
  ExpectMediaArrived(runs);
  for (size_t pair = 0; pair < runs.size(); ++pair) {
    for (int i = 0; i < 2; ++i) {
      EXPECT_LE(runs[pair].cpu_percent[i], kCpuGrowthBound * alone[runs[pair].video])
          << "pair " << pair << (runs[pair].video ? " (video)" : " (audio)") << ", service "
          << i << "; alone " << alone[runs[pair].video] << " %";
    }
  }

  std::string why;
  const double aiortc = AiortcPairCpu(&why);
  printf("the lowest share received in a 10 s interval among the ten: audio %.2f, pictures %.2f\n",
         LowestShare(runs, false), LowestShare(runs, true));
  printf("CPU in per cent of one core (%u cores), alone and among the ten:\n",
         std::thread::hardware_concurrency());
  for (bool video : {false, true}) {
    printf("  %s pair: a service %.1f and %.1f; a participant (service and application) %.1f and %.1f\n",
           video ? "a video" : "an audio", alone[video], MeanCpu(runs, video), alone_participant[video],
           MeanCpu(runs, video, true));
  }
  printf("  the machine per call among the ten (services, applications, fixtures): %.1f\n",
         busy / kPairs);
  if (aiortc >= 0) {
    printf("  an aiortc participant of an audio pair alone (its whole process): %.1f\n", aiortc);
  } else {
    printf("  the aiortc pair did not run: %s\n", why.c_str());
  }
}

}  // namespace
}  // namespace kiv_test
