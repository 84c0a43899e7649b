// A long call: two applications of the engine library (one production core
// service each, at the library's defaults) in a two-way call through coturn
// and the forwarding media-server stand-in, each pushing speech (alice
// espeak-ng's, bob the same reversed: their echo control takes material the
// other also sends for an echo) and its camera (ffmpeg's testsrc2, 640x360
// I420 at 30 fps), both over and over.
// Every 10 s each service's resident set, open descriptors, threads and
// shared-memory segments (its frame queues and port segment) are sampled,
// with what each application received of the other in the interval: 10 ms
// audio blocks and their level, and pictures. After the first minute no
// service's resident set grows past 5 % of where it stood, and its
// descriptors, threads and segments not at all (none stays above that
// figure); from the second interval on every interval carries the
// partner's sound and pictures; the leave ends the call with every process
// gone and every segment removed.
//
// It lasts KIV_LONG_CALL_SECONDS (180 when unset; `make soak` runs 1800).
// With KIV_LONG_CALL_TABLE set, the samples also go to that file as
// tab-separated columns (the soak's plot is made from it).
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/audio_measure.h"
#include "test/support/frame_number_code.h"
#include "test/support/process_memory.h"
#include "test/support/sanitizer_profile.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/service_leftovers.h"
#include "test/support/test_ca.h"
#include "test/support/wav_file.h"

namespace kiv_test {
namespace {

constexpr int kDefaultCallSeconds = 180;
constexpr int kSampleSeconds = 10;
// Where the resources are judged from: the call's start (its encoders,
// queues and buffers) is over by then.
constexpr int kSettledSeconds = 60;
constexpr double kResidentGrowthBound = 0.05;
// The pushed pictures: 640x360 at 30 fps; in a sanitized build a quarter of
// the pixels, published at 320x240 (profile 4), as the other video calls do
// there. Ten seconds of pictures, pushed over and over.
constexpr int kWidth = kSanitizedBuild ? 320 : 640;
constexpr int kHeight = kSanitizedBuild ? 180 : 360;
constexpr int kMaterialFrames = 300;
constexpr int kSanitizedProfile = 4;
// What the published profile sends of what is pushed: the library's default
// camera profile (640x480) and profile 4 both at 15 fps.
constexpr int kProfileFps = 15;
// Each interval's floors: half the pictures the profile sends and half the
// 10 ms blocks the observer is due (a gap of five seconds in an interval
// fails; the observer's blocks follow the wall clock, so a machine that
// stalls the whole call for a second takes a tenth of an interval from
// both), and the heard speech no more than 20 dB below what was pushed
// (silence, or only concealment, is far below).
constexpr double kMediaShareFloor = 0.5;
constexpr double kLevelDropBoundDb = 20;

struct ServiceSample {
  long resident_kib = -1;
  long descriptors = -1;
  long threads = -1;
  long segments = -1;
};

// The counts that may not grow, and their names.
const std::pair<long ServiceSample::*, const char*> kCounts[] = {
    {&ServiceSample::descriptors, "descriptors"},
    {&ServiceSample::threads, "threads"},
    {&ServiceSample::segments, "segments"}};

struct Sample {
  double seconds = 0;  // since the pushes started
  double interval_seconds = 0;
  ServiceSample service[2];
  TwoApplicationCall::Received received[2];
};

ServiceSample SampleService(pid_t pid) {
  ServiceSample sample;
  sample.resident_kib = ResidentKib(pid);
  sample.descriptors = OpenDescriptors(pid);
  sample.threads = ThreadCount(pid);
  sample.segments = static_cast<long>(LeftoversOf(pid).size());
  return sample;
}

// What process `pid` holds: each open descriptor's target and each thread's
// name, one a line (told beside a count that grew).
std::string HeldBy(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string held;
  for (const char* kind : {"fd", "task"}) {
    DIR* dir = opendir((proc + "/" + kind).c_str());
    if (dir == nullptr) continue;
    while (struct dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const std::string path = proc + "/" + kind + "/" + entry->d_name;
      if (std::string(kind) == "fd") {
        char target[256] = {};
        if (readlink(path.c_str(), target, sizeof(target) - 1) > 0)
          held += std::string("fd ") + entry->d_name + " " + target + "\n";
      } else {
        held += "thread " + ScopedTempDir::ReadFile(path + "/comm");
      }
    }
    closedir(dir);
  }
  return held;
}

int CallSeconds() {
  const char* seconds = getenv("KIV_LONG_CALL_SECONDS");
  return seconds && atoi(seconds) > 0 ? atoi(seconds) : kDefaultCallSeconds;
}

constexpr char kHeader[] =
    "t_s\talice_rss_kib\talice_fds\talice_threads\talice_segments\t"
    "bob_rss_kib\tbob_fds\tbob_threads\tbob_segments\t"
    "alice_heard_blocks\talice_heard_dbfs\talice_saw_frames\t"
    "bob_heard_blocks\tbob_heard_dbfs\tbob_saw_frames";

std::string Row(const Sample& sample) {
  char row[512];
  const ServiceSample& a = sample.service[0];
  const ServiceSample& b = sample.service[1];
  const TwoApplicationCall::Received& ra = sample.received[0];
  const TwoApplicationCall::Received& rb = sample.received[1];
  snprintf(row, sizeof(row),
           "%.0f\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%.1f\t%ld\t%ld\t%.1f\t%ld",
           sample.seconds, a.resident_kib, a.descriptors, a.threads, a.segments, b.resident_kib,
           b.descriptors, b.threads, b.segments, ra.audio_blocks, ra.audio_dbfs, ra.video_frames,
           rb.audio_blocks, rb.audio_dbfs, rb.video_frames);
  return row;
}

TEST(LongCallTest, ServicesHoldSteadyAndMediaKeepsArriving) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  const int call_seconds = CallSeconds();
  ScopedTempDir material("kiv_long_call_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  const std::string reversed = material.File("reversed.wav");
  ASSERT_EQ(0, RunCommand({"sox", "-V1", speech, reversed, "reverse"}));
  // Each one's material (alice's, bob's) and its level.
  const std::string pushed[2] = {speech, reversed};
  double pushed_dbfs[2];
  for (int i = 0; i < 2; ++i) {
    WavAudio audio;
    ASSERT_TRUE(ReadWavFile(pushed[i], &audio)) << pushed[i];
    pushed_dbfs[i] = RmsDbfs(audio.samples.data(), audio.samples.size());
  }
  TwoApplicationCall::PushedVideo video;
  video.width = kWidth;
  video.height = kHeight;
  video.raw = MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", kWidth, kHeight,
                                kMaterialFrames, &made);
  ASSERT_FALSE(video.raw.empty()) << made;
  // Enough cycles of either file for the call; StopPushing ends them.
  const int cycles = call_seconds / std::min(kCallMaterialSeconds, kMaterialFrames / 30) + 2;

  std::vector<Sample> samples;
  // What each service held at the first sample past the first minute, and
  // at the first later one whose descriptors or threads were above it.
  std::string held_settled[2], held_above[2];
  {
    TwoApplicationCall::Options options;
    options.video = true;
    if (kSanitizedBuild) options.video_profile = kSanitizedProfile;
    TwoApplicationCall call(options);
    if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
    ASSERT_TRUE(call.Start() && call.JoinAndConnect()) << call.error();
    const pid_t services[2] = {call.app(TwoApplicationCall::kAlice)->service_pid(),
                               call.app(TwoApplicationCall::kBob)->service_pid()};
    ASSERT_GT(services[0], 0);
    ASSERT_GT(services[1], 0);
    ASSERT_TRUE(call.StartPushing(pushed[0], pushed[1], &video, cycles)) << call.error();

    std::ofstream table;
    if (const char* path = getenv("KIV_LONG_CALL_TABLE")) table.open(path, std::ios::trunc);
    table << kHeader << "\n";
    printf("the long call's samples, every %d s for %d s:\n%s\n", kSampleSeconds, call_seconds,
           kHeader);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    ServiceSample settled_sample[2];
    for (int k = 1; k * kSampleSeconds <= call_seconds; ++k) {
      // The samples are paced by the wall clock: the call's own time.
      std::this_thread::sleep_until(start + std::chrono::seconds(k * kSampleSeconds));
      Sample sample;
      for (int i = 0; i < 2; ++i) sample.service[i] = SampleService(services[i]);
      for (int i = 0; i < 2; ++i)
        sample.received[i] = call.ReceivedSince(static_cast<TwoApplicationCall::Name>(i));
      const Clock::time_point now = Clock::now();
      sample.seconds = std::chrono::duration<double>(now - start).count();
      sample.interval_seconds = std::chrono::duration<double>(now - last).count();
      last = now;
      samples.push_back(sample);
      for (int i = 0; i < 2; ++i) {
        if (sample.seconds >= kSettledSeconds && held_settled[i].empty()) {
          settled_sample[i] = sample.service[i];
          held_settled[i] = HeldBy(services[i]);
        } else if (!held_settled[i].empty() && held_above[i].empty() &&
                   (sample.service[i].descriptors > settled_sample[i].descriptors ||
                    sample.service[i].threads > settled_sample[i].threads)) {
          held_above[i] = HeldBy(services[i]);
        }
      }
      const std::string row = Row(sample);
      printf("%s\n", row.c_str());
      fflush(stdout);
      table << row << "\n" << std::flush;
    }
    ASSERT_TRUE(call.StopPushing()) << call.error();
    ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
    call.StopAll();
    EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
  }

  ASSERT_FALSE(samples.empty());
  const char* names[2] = {"alice", "bob"};
  // The media: every interval but the first (the senders' start) carries
  // the partner's sound and pictures.
  for (size_t k = 1; k < samples.size(); ++k) {
    const Sample& sample = samples[k];
    for (int i = 0; i < 2; ++i) {
      const TwoApplicationCall::Received& got = sample.received[i];
      const double due_blocks = sample.interval_seconds * 100;
      const double due_frames = sample.interval_seconds * kProfileFps;
      EXPECT_GE(got.audio_blocks, kMediaShareFloor * due_blocks)
          << names[i] << " at " << sample.seconds << " s";
      const double other_dbfs = pushed_dbfs[1 - i];
      EXPECT_GE(got.audio_dbfs, other_dbfs - kLevelDropBoundDb)
          << names[i] << " at " << sample.seconds << " s (pushed " << other_dbfs << " dBFS)";
      EXPECT_GE(got.video_frames, kMediaShareFloor * due_frames)
          << names[i] << " at " << sample.seconds << " s";
    }
  }
  // The resources, from the first sample past the first minute on.
  const auto settled = std::find_if(samples.begin(), samples.end(), [](const Sample& sample) {
    return sample.seconds >= kSettledSeconds;
  });
  ASSERT_NE(samples.end(), settled) << "the call is shorter than its first minute";
  for (int i = 0; i < 2; ++i) {
    const ServiceSample& base = settled->service[i];
    ServiceSample most = base;
    for (auto it = settled; it != samples.end(); ++it) {
      const ServiceSample& now = it->service[i];
      most.resident_kib = std::max(most.resident_kib, now.resident_kib);
      most.descriptors = std::max(most.descriptors, now.descriptors);
      most.threads = std::max(most.threads, now.threads);
      most.segments = std::max(most.segments, now.segments);
      EXPECT_GT(now.resident_kib, 0) << names[i] << "'s service at " << it->seconds << " s";
      // A count grew when it stands above its first-minute figure at two
      // samples in a row or at the last: a descriptor that lives a moment
      // (a pipe of one request) is no growth, a leaked one stays.
      const auto next = it + 1;
      for (const auto& [count, what] : kCounts) {
        const bool above = now.*count > base.*count;
        const bool stays = next == samples.end() || next->service[i].*count > base.*count;
        EXPECT_FALSE(above && stays) << names[i] << "'s " << what << " at " << it->seconds
                                     << " s: " << now.*count << " against " << base.*count;
        if (above && !stays)
          printf("%s's %s at %.0f s: %ld for one sample (%ld)\n", names[i], what, it->seconds,
                 now.*count, base.*count);
      }
    }
    const double growth = static_cast<double>(most.resident_kib - base.resident_kib) /
                          static_cast<double>(base.resident_kib);
    printf("%s's service from %.0f s: resident %ld -> at most %ld KiB (%+.2f %%, bound %.0f %%), "
           "descriptors %ld -> %ld, threads %ld -> %ld, segments %ld -> %ld\n",
           names[i], settled->seconds, base.resident_kib, most.resident_kib, 100 * growth,
           100 * kResidentGrowthBound, base.descriptors, most.descriptors, base.threads,
           most.threads, base.segments, most.segments);
    // A sanitized build's resident set holds its allocator's quarantine of
    // freed blocks (AddressSanitizer) or its race history (ThreadSanitizer),
    // which fill over minutes: it is printed there, not bounded.
    if (!kSanitizedBuild) {
      EXPECT_LE(growth, kResidentGrowthBound) << names[i];
    }
    EXPECT_GT(base.segments, 0) << names[i] << "'s service held no segment";
    if (!held_above[i].empty() && HasFailure()) {
      printf("%s's service at %.0f s held:\n%s\nwhen first above that:\n%s\n", names[i],
             settled->seconds, held_settled[i].c_str(), held_above[i].c_str());
    }
  }
}

}  // namespace
}  // namespace kiv_test
