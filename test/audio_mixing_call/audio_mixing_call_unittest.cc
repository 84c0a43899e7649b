// Alice mixes sox-made WAV files into her call through the library's mixing
// operations (library, IPC, her service's SDK core); bob's received audio is
// searched for each file's tone by its frequency. The mixing file's states
// come back to alice's observer.
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/audio_measure.h"
#include "test/support/files_below.h"
#include "test/support/poll_until.h"
#include "test/support/test_ca.h"
#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

constexpr double kWindowS = 0.02;
constexpr int kStepMs = 30000;

// The amplitudes a tone sounds above: -24 dBFS for the files, which join
// alice's audio after the capture processing; -33 dBFS for her pushed audio,
// her capture, a steady tone that the noise suppressor takes down by about
// 20 dB within a second.
constexpr double kFileAmplitude = 2000.0;
constexpr double kPushedAmplitude = 700.0;

// Seconds of |raw| (16-bit mono at |rate|) in which a tone at |hz| sounds:
// 20 ms windows (whole periods of each tone here, so the tones do not leak
// into each other's measure) in which its amplitude is above |floor|.
double ToneSeconds(const std::string& raw, int rate, double hz, double floor = kFileAmplitude) {
  const std::vector<uint8_t> bytes = ReadFileBytes(raw);
  const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t count = bytes.size() / 2;
  const size_t window = static_cast<size_t>(rate * kWindowS);
  int sounding = 0;
  for (size_t at = 0; window > 0 && at + window <= count; at += window) {
    if (ToneAmplitude(samples + at, window, rate, hz) > floor) ++sounding;
  }
  const double seconds = sounding * kWindowS;
  ::testing::Test::RecordProperty(raw.substr(raw.rfind('/') + 1) + "_" +
                                      std::to_string(static_cast<int>(hz)) + "hz_s",
                                  std::to_string(seconds));
  return seconds;
}

// The rate of bob's |nth| recording ("heard-start:<wall seconds>:<rate>").
int HeardRate(ParticipantProcess* bob, size_t nth) {
  const std::string event = bob->WaitForEventPrefix("heard-start:", nth, kStepMs);
  const size_t colon = event.rfind(':');
  return colon == std::string::npos ? 0 : atoi(event.c_str() + colon + 1);
}

// Records what bob hears until |done| holds, then |settle_s| more seconds of
// it (what alice's service sent last is still on its way); returns the
// recording's path, empty when it failed.
std::string RecordBobUntil(TwoApplicationCall* call, const std::string& name, size_t nth,
                           const std::function<bool()>& start, const std::function<bool()>& done,
                           double settle_s, int* rate) {
  ParticipantProcess* bob = call->app(TwoApplicationCall::kBob);
  const std::string raw = call->dir().File(name);
  if (bob->Call("record " + raw) != 0) return "";
  *rate = HeardRate(bob, nth);
  if (*rate <= 0 || !start() || !done()) return "";
  const long wanted = FileSize(raw) + static_cast<long>(settle_s * *rate * 2);
  if (!PollUntil([&] { return FileSize(raw) >= wanted; }, kStepMs)) return "";
  if (bob->Call("stoprecord") <= 0) return "";
  return raw;
}

TEST(AudioMixingCallTest, TheOtherHearsTheMixedFilesAsTheirFlagsSay) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  // The library's defaults, the capture processing on: the files join what
  // alice sends after it, so the echo canceller does not take a published
  // file that also plays locally for echo, nor the noise suppressor a
  // steady tone for noise.
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  // 16-bit: sox's own default for a synthesised file is 32-bit (an
  // extensible header), which the WAV reader refuses.
  const std::string tone = call.dir().File("tone.wav");
  const std::string effect = call.dir().File("effect.wav");
  ASSERT_EQ(0, RunCommand({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", tone,
                           "synth", "5", "sine", "1000"}));
  ASSERT_EQ(0, RunCommand({"sox", "-V1", "-n", "-r", "48000", "-c", "1", "-b", "16", effect,
                           "synth", "2", "sine", "1500"}));
  const std::string pushed = call.dir().File("pushed.raw");
  ASSERT_EQ(0, RunCommand({"sox", "-V1", "-n", "-r", "48000", "-c", "1", "-b", "16", "-e",
                           "signed", pushed, "synth", "4", "sine", "500", "vol", "0.3"}));
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ParticipantProcess* alice = call.app(TwoApplicationCall::kAlice);
  int rate = 0;

  // The tone started as the mixing file with |flags| ("<local play>
  // <replace microphone> <cycles>"), and alice's own audio (4 s at 500 Hz,
  // pushed once the file started) in it, recorded by bob from before the
  // start (100) to past the file's end (104); bob's recording, the start
  // and the push each the |nth| of their kind.
  auto record_mixed = [&](const std::string& name, size_t nth, const std::string& flags) {
    return RecordBobUntil(
        &call, name, nth,
        [&] {
          return alice->Call("mix " + tone + " " + flags) == 0 &&
                 !alice->WaitForEventPrefix("mixing:100:0", nth, kStepMs).empty() &&
                 alice->Call("push " + pushed) == 0;
        },
        [&] {
          return !alice->WaitForEventPrefix("mixing:104:0", nth, kStepMs).empty() &&
                 !alice->WaitForEventPrefix("pushed:", nth, kStepMs).empty();
        },
        1.5, &rate);
  };

  // Heard locally only: bob hears nothing of it, from its start to its
  // end, and all of alice's own audio.
  const std::string local = record_mixed("local.raw", 1, "1 0 1");
  ASSERT_FALSE(local.empty()) << alice->Text();
  EXPECT_GT(0.2, ToneSeconds(local, rate, 1000));
  EXPECT_NEAR(4.0, ToneSeconds(local, rate, 500, kPushedAmplitude), 0.3);

  // Published in place of the microphone: bob hears the whole file, 50
  // pieces of 4,400 frames (the short tail is not played). The microphone
  // is the device's capture: alice's pushed audio is one more stream of the
  // same mix as the file and stays.
  const std::string replaced = record_mixed("replaced.raw", 2, "0 1 1");
  ASSERT_FALSE(replaced.empty()) << alice->Text();
  EXPECT_NEAR(50 * 4400 / 44100.0, ToneSeconds(replaced, rate, 1000), 0.3);
  EXPECT_NEAR(4.0, ToneSeconds(replaced, rate, 500, kPushedAmplitude), 0.3);
  // The second start stopped the first file (101) before it started.
  EXPECT_FALSE(alice->WaitForEventPrefix("mixing:101:0", 1, 0).empty());

  // A published effect: its start answers once it ran, while alice pushes
  // her own audio. The effect's states stay in the service (only the mixing
  // file's reach the application).
  const std::string effected = RecordBobUntil(
      &call, "effect.raw", 3,
      [&] {
        return alice->Call("effect 7 " + effect + " 1 1") == 0 &&
               alice->Call("push " + pushed) == 0;
      },
      [&] { return !alice->WaitForEventPrefix("pushed:", 3, kStepMs).empty(); }, 1.5, &rate);
  ASSERT_FALSE(effected.empty()) << alice->Text();
  const double effect_s = ToneSeconds(effected, rate, 1500);
  EXPECT_LE(1.9, effect_s);
  EXPECT_GE(2.1, effect_s);
  EXPECT_NEAR(4.0, ToneSeconds(effected, rate, 500, kPushedAmplitude), 0.3);
  EXPECT_EQ(0, alice->Call("stopeffect 7"));

  // A file that cannot be opened: the start is posted, its failure reported.
  EXPECT_EQ(0, alice->Call("mix " + call.dir().File("none.wav") + " 0 1 1"));
  EXPECT_FALSE(alice->WaitForEventPrefix("mixing:107:-100", 1, kStepMs).empty());
  EXPECT_EQ(0, alice->Call("stopmix"));

  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
}

}  // namespace
}  // namespace kiv_test
