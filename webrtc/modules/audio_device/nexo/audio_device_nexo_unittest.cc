#include "webrtc/modules/audio_device/nexo/audio_device_nexo.h"

#include <dirent.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/live_threads.h"
#include "test/support/pump_until.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/rtc_base/event.h"

namespace webrtc {
namespace {

constexpr char kPlayThread[] = "webrtc_nexo_aud";
constexpr char kCaptureThread[] = "webrtc_audio_mo";

// The scheduling policy of this process's thread named name (cut to 15
// characters), or -1 when there is none.
int SchedulerOfThread(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int policy = -1;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string thread_name;
    std::getline(comm, thread_name);
    if (thread_name == name) policy = sched_getscheduler(atoi(entry->d_name));
  }
  closedir(tasks);
  return policy;
}

TEST(AudioDeviceNexoTest, DeviceNamesAreZeroFilledAndOnlyIndexZeroExists) {
  AudioDeviceNEXO device(7);
  for (bool playout : {true, false}) {
    char name[AudioDeviceGeneric::kAdmMaxDeviceNameSize];
    char guid[AudioDeviceGeneric::kAdmMaxGuidSize];
    memset(name, 'x', sizeof(name));
    memset(guid, 'x', sizeof(guid));
    const int32_t result = playout ? device.PlayoutDeviceName(0, name, guid)
                                   : device.RecordingDeviceName(0, name, guid);
    EXPECT_EQ(0, result);
    EXPECT_STREQ("nexo_device", name);
    EXPECT_STREQ("nexo_device_unique_id", guid);
    EXPECT_EQ(std::string(sizeof(name) - 12, '\0'), std::string(name + 12, sizeof(name) - 12));
    EXPECT_EQ(std::string(sizeof(guid) - 22, '\0'), std::string(guid + 22, sizeof(guid) - 22));
    EXPECT_EQ(-1, playout ? device.PlayoutDeviceName(1, name, guid)
                          : device.RecordingDeviceName(1, name, guid));
  }
  EXPECT_EQ(-1, device.SetPlayoutDevice(uint16_t{1}));
  EXPECT_EQ(0, device.SetPlayoutDevice(uint16_t{0}));
  EXPECT_EQ(-1, device.SetRecordingDevice(AudioDeviceGeneric::kDefaultDevice));
  bool available = false;
  EXPECT_EQ(0, device.PlayoutIsAvailable(available));
  EXPECT_TRUE(available);
}

TEST(AudioDeviceNexoTest, UnsupportedOperationsAnswerMinusOneOrFalse) {
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  AudioDeviceNEXO device(0);
  bool flag = false;
  uint32_t volume = 0;
  uint16_t value = 0;
  int layer = 0;
  const struct {
    const char* name;
    int32_t result;
  } minus_one[] = {
      {"ActiveAudioLayer", device.ActiveAudioLayer(&layer)},
      {"SetAGC", device.SetAGC(true)},
      {"InitSpeaker", device.InitSpeaker()},
      {"SpeakerVolume", device.SpeakerVolume(volume)},
      {"MicrophoneMute", device.MicrophoneMute(flag)},
      {"RecordingDelay", device.RecordingDelay(value)},
      {"CPULoad", device.CPULoad(value)},
      {"SetRecordingSampleRate", device.SetRecordingSampleRate(48000)},
      {"SetPlayoutSampleRate", device.SetPlayoutSampleRate(48000)},
      {"SetLoudspeakerStatus", device.SetLoudspeakerStatus(true)},
      {"ResetAudioDevice", device.ResetAudioDevice()},
      {"ResetRecording", device.ResetRecording()},
      {"SoundDeviceControl", device.SoundDeviceControl(1, 2, 3, 4)},
      {"EnableBuiltInAEC", device.EnableBuiltInAEC(true)},
  };
  for (const auto& c : minus_one) EXPECT_EQ(-1, c.result) << c.name;
  EXPECT_FALSE(device.BuiltInAECIsAvailable());
  EXPECT_FALSE(device.BuiltInNSIsAvailable());
  EXPECT_FALSE(device.AGC());
  EXPECT_TRUE(sink.Contains("SetRecordingSampleRate: Not supported on this platform"));
  EXPECT_TRUE(sink.Contains("BuiltInAECIsAvailable: Not supported on this platform"));
  EXPECT_EQ(0, device.InitMicrophone());
  EXPECT_TRUE(device.MicrophoneIsInitialized());
  EXPECT_EQ(0, device.StereoRecording(flag));
  EXPECT_TRUE(flag);
}

TEST(AudioDeviceNexoTest, InitialisationStates) {
  AudioDeviceNEXO device(0);
  EXPECT_EQ(0, device.InitPlayout());
  EXPECT_FALSE(device.PlayoutIsInitialized());  // no buffer attached yet
  EXPECT_FALSE(device.RecordingIsInitialized());

  AudioDeviceBuffer buffer;
  device.AttachAudioBuffer(&buffer);
  EXPECT_EQ(0u, buffer.RecordingSampleRate());
  EXPECT_EQ(0, device.InitPlayout());
  EXPECT_TRUE(device.PlayoutIsInitialized());
  EXPECT_EQ(16000u, buffer.PlayoutSampleRate());
  EXPECT_EQ(1u, buffer.PlayoutChannels());
  EXPECT_EQ(0, device.InitRecording());
  EXPECT_TRUE(device.RecordingIsInitialized());
  EXPECT_EQ(48000u, buffer.RecordingSampleRate());
  EXPECT_EQ(1u, buffer.RecordingChannels());

  EXPECT_EQ(0, device.StartRecording());
  EXPECT_EQ(-1, device.InitRecording());
  EXPECT_EQ(0, device.StopRecording());
  EXPECT_TRUE(device.RecordingIsInitialized());
}

// Both pumps on the real clock: each keeps 100 blocks a second, runs on its
// named thread, and is realtime when the process may raise it.
TEST(AudioDeviceNexoTest, PumpsKeepTimeOnTheirNamedRealtimeThreads) {
  ScriptedAudioTransport transport;
  AudioDeviceBuffer buffer;
  AudioDeviceNEXO device(0);
  device.AttachAudioBuffer(&buffer);
  buffer.RegisterAudioCallback(&transport);
  ASSERT_EQ(0, device.InitPlayout());
  ASSERT_EQ(0, device.InitRecording());
  ASSERT_EQ(0, device.StartPlayout());
  ASSERT_EQ(0, device.StartPlayout());  // already playing: no second pump
  ASSERT_EQ(0, device.StartRecording());
  // A pump names its thread as it starts: once each has produced a block.
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&transport] { return transport.played_blocks > 0 && transport.recorded_blocks > 0; }));
  EXPECT_EQ(1, kiv_test::LiveThreadsNamed(kPlayThread));
  EXPECT_EQ(1, kiv_test::LiveThreadsNamed(kCaptureThread));
  if (geteuid() == 0) {
    EXPECT_EQ(SCHED_FIFO, SchedulerOfThread(kPlayThread));
    EXPECT_EQ(SCHED_FIFO, SchedulerOfThread(kCaptureThread));
  }

  // 10 s of pumping, timed by the pumps' own clock. Each count is read
  // between two clock readings, so that a test thread the machine holds up
  // between a reading and a count widens the bounds instead of failing them.
  struct Reading {
    int64_t before_ms, after_ms;
    int played, recorded;
  };
  auto read = [&transport] {
    Reading reading;
    reading.before_ms = rtc::TimeMillis();
    reading.played = transport.played_blocks;
    reading.recorded = transport.recorded_blocks;
    reading.after_ms = rtc::TimeMillis();
    return reading;
  };
  const Reading start = read();
  rtc::Event never(false, false);
  never.Wait(10000);
  const Reading end = read();
  const int64_t shortest_ms = end.before_ms - start.after_ms;
  const int64_t longest_ms = end.after_ms - start.before_ms;
  for (int blocks : {end.played - start.played, end.recorded - start.recorded}) {
    EXPECT_GE(blocks, shortest_ms / 10 - 5) << "between " << shortest_ms << " and " << longest_ms << " ms";
    EXPECT_LE(blocks, longest_ms / 10 + 5) << "between " << shortest_ms << " and " << longest_ms << " ms";
  }
  EXPECT_EQ(480u, transport.recorded_samples_per_channel);
  EXPECT_EQ(48000u, transport.recorded_rate);

  EXPECT_EQ(0, device.StopPlayout());
  EXPECT_EQ(0, device.StopRecording());
  EXPECT_EQ(0, kiv_test::LiveThreadsNamed(kPlayThread));
  EXPECT_EQ(0, kiv_test::LiveThreadsNamed(kCaptureThread));
  EXPECT_FALSE(device.Playing());
  EXPECT_FALSE(device.Recording());
}

}  // namespace
}  // namespace webrtc
