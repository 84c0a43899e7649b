// Two applications hear each other across the namespaces of a veth pair (at
// the library's defaults through a server that accepts no RED, and with
// their processing off in both connect modes): through coturn (every
// candidate of ours relayed) and with host candidates. alice pushes espeak-ng
// speech, bob a 1 kHz tone; the figures come from call_audio_figures.py.
// After the call both leave and release: nothing of the run is left, and no
// log it wrote holds a secret of it.
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/wav_file.h"

namespace kiv_test {
namespace {

class TwoApplicationsAcrossNamespacesTest : public ::testing::TestWithParam<int> {};

TEST_P(TwoApplicationsAcrossNamespacesTest, HearEachOtherThenLeaveNothingBehind) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_call_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  std::string peer_namespace;
  {
    TwoApplicationCall call({GetParam(), 0, MeasuredAudioConfiguration()});
    if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
    peer_namespace = call.network().peer_namespace();
    ASSERT_TRUE(call.Start()) << call.error();
    ASSERT_TRUE(call.JoinAndConnect()) << call.error();
    // Through coturn every candidate of ours is relayed, else each is a host's.
    const std::vector<std::string> types = call.OurCandidateTypes();
    EXPECT_FALSE(types.empty());
    for (const std::string& type : types) EXPECT_EQ(GetParam() == 1 ? "relay" : "host", type);
    ASSERT_TRUE(call.PushAndRecord(speech, tone)) << call.error();
    const Json::Value heard_tone = call.Figures(TwoApplicationCall::kAlice, 1000);
    const Json::Value heard_speech = call.Figures(TwoApplicationCall::kBob);
    ASSERT_TRUE(heard_tone.isObject() && heard_speech.isObject()) << call.error();
    printf("connect mode %d: alice hears bob's tone: %s\nbob hears alice's speech: %s\n",
           GetParam(), heard_tone.toStyledString().c_str(),
           heard_speech.toStyledString().c_str());
    EXPECT_NEAR(0.0, heard_tone["level_db"].asDouble(), 2.0);
    EXPECT_NEAR(1000.0, heard_tone["frequency_hz"].asDouble(), 1.0);
    EXPECT_EQ(0, heard_tone["gaps"].asInt());
    EXPECT_NEAR(0.0, heard_speech["level_db"].asDouble(), 2.0);
    EXPECT_GE(heard_speech["envelope_corr"].asDouble(), 0.9);
    EXPECT_GT(heard_speech["delay_ms"].asDouble(), 0.0);

    ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
    const std::vector<std::string> secrets = call.Secrets();
    // Both tokens, at least two ice-pwd values of each side and the SRTP
    // keys of four calls in four forms each.
    EXPECT_GE(secrets.size(), 6u + 4 * 2 * 4);
    call.StopAll();
    EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
    const std::vector<std::string>& turn_users = call.turn_users();
    for (const FileText& log : call.RunLogs()) {
      for (const std::string& secret : secrets) {
        if (secret.size() < 6) continue;  // too short to tell from other text
        EXPECT_EQ(std::string::npos, log.content.find(secret))
            << log.path << " holds a secret of the run: " << secret;
      }
      // Coturn names the user of each session in its own log: the server's
      // record. Nothing else of ours may.
      if (log.path == "coturn output") continue;
      for (const std::string& user : turn_users)
        EXPECT_EQ(std::string::npos, log.content.find(user)) << log.path << " names " << user;
    }
  }
  EXPECT_FALSE(TwoNamespaceNetwork::NamespaceExists(peer_namespace));
}

// At the library's defaults (web-compatibility off, audio processing on,
// the parameter true; false: processing off by the applications' switches)
// through a stand-in that answers as a standards-conformant server does (no
// RED): alice and bob speak at once, alice the espeak-ng speech, bob the
// same reversed (speech-like, not the same words), both at -20 dBFS (peaks
// at -0.8 dBFS). Each hears the other no more than 3 dB below his level;
// with processing on no more above than the gain control's compression
// gain (9 dB), with it off within 2 dB; both with the speech's shape: an
// envelope of at least 0.9 with processing off, 0.85 with it on (0.96-0.97
// on 10 s of material, 0.89-0.90 under ASan on 4 s, with processing off
// 0.975 there; before the mobile echo controller weighed its suppression by
// the echo it finds, it learnt the near talker as echo with no echo path:
// 0.66 and 0.73). The peak is printed, not bounded:
// Opus alone takes the material's -0.8 dBFS peaks to full scale now and
// then (seen with processing off and on).
class TwoApplicationsAtTheDefaultsTest : public ::testing::TestWithParam<bool> {};

TEST_P(TwoApplicationsAtTheDefaultsTest, DoubleTalkThroughAServerWithoutRedArrivesAtItsLevel) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_call_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  const std::string alice_wav = material.File("alice.wav");
  const std::string bob_wav = material.File("bob.wav");
  const std::string gain = std::to_string(-20.0 - SoxStats(speech)["RMS lev dB"]);
  RunCommand("sox -V1 '" + speech + "' '" + alice_wav + "' gain " + gain + " 2>&1");
  RunCommand("sox -V1 '" + speech + "' '" + bob_wav + "' reverse gain " + gain + " 2>&1");
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.server_accepts_red = false;
  if (!GetParam()) options.local_configuration = MeasuredAudioConfiguration();
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ASSERT_TRUE(call.PushAndRecord(alice_wav, bob_wav)) << call.error();
  for (TwoApplicationCall::Name listener : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
    const char* who = listener == TwoApplicationCall::kAlice ? "alice hears bob" : "bob hears alice";
    const Json::Value heard = call.Figures(listener);
    ASSERT_TRUE(heard.isObject()) << call.error();
    printf("%s: %s\n", who, heard.toStyledString().c_str());
    EXPECT_GE(heard["level_db"].asDouble(), -3.0) << who;
    EXPECT_LE(heard["level_db"].asDouble(), GetParam() ? 9.0 : 2.0) << who;
    // With processing on the speech's shape is a figure of a call at
    // production speed: under ThreadSanitizer each service's capture pump,
    // its audio processing several times slower, missed 15-57 of its 500
    // blocks in a 5 s period beside other work (up to 156 on two cores), the
    // speech went out with holes and NetEq's delay grew to 0.34-0.38 s (on
    // two cores 0.71-4.3 s): envelopes of 0.16-0.78, the level still right.
    if (!GetParam() || !kSanitizedBuild) {
      EXPECT_GE(heard["envelope_corr"].asDouble(), GetParam() ? 0.85 : 0.9) << who;
    }
    EXPECT_GT(heard["delay_ms"].asDouble(), 0.0) << who;
  }
  for (const char* heard : {"alice.heard.wav", "bob.heard.wav"})
    printf("%s peaks at %.2f dBFS\n", heard, SoxStats(call.dir().File(heard))["Pk lev dB"]);
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
}

// The double-talk and turn-taking table at the library's defaults through
// the stand-in answering without RED, every case one after the other in one
// call (each starts after 300 ms of silence on both sides): -20 dBFS tone
// pairs across the speech band (alice the lower, bob the higher) in bursts
// of 150, 300 and 600 ms, both at once and each in the other's pause; turns
// of 300 ms bursts with 100, 200 and 400 ms from one side's end to the
// other's start; espeak-ng speech against espeak-ng speech in another voice;
// and each side alone. In every case each side's bursts arrive in at least
// 95 % of the judged 10 ms blocks (the middle half of each burst) no more
// than 3 dB below their pushed level, on both sides. The table runs as two
// calls of some 35 s each (a push must end within the rig's minute).
class DoubleTalkTable {
 public:
  static constexpr int kRate = 48000;
  struct Case {
    std::string name;
    double from_s, to_s;
  };

  // Appends a case: alice's and bob's signals, each padded to the longer
  // and followed by the pause.
  void Add(const std::string& name, std::vector<int16_t> alice, std::vector<int16_t> bob) {
    const size_t length = std::max(alice.size(), bob.size()) + kRate * 3 / 10;
    alice.resize(length);
    bob.resize(length);
    const double from_s = static_cast<double>(alice_.size()) / kRate;
    alice_.insert(alice_.end(), alice.begin(), alice.end());
    bob_.insert(bob_.end(), bob.begin(), bob.end());
    cases_.push_back({name, from_s, static_cast<double>(alice_.size()) / kRate});
  }
  const std::vector<int16_t>& alice() const { return alice_; }
  const std::vector<int16_t>& bob() const { return bob_; }
  const std::vector<Case>& cases() const { return cases_; }

 private:
  std::vector<int16_t> alice_, bob_;
  std::vector<Case> cases_;
};

// |tone| on for |on_ms| every |period_ms|, |cycles| times, from |from_ms| on.
std::vector<int16_t> Bursts(const std::vector<int16_t>& tone, int on_ms, int period_ms,
                            int from_ms, int cycles) {
  const size_t length = static_cast<size_t>(from_ms + cycles * period_ms) * 48;
  std::vector<int16_t> out(std::min(length, tone.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    const long t = static_cast<long>(i / 48) - from_ms;
    if (t >= 0 && t % period_ms < on_ms) out[i] = tone[i];
  }
  return out;
}

bool WriteMono(const std::string& path, const std::vector<int16_t>& samples) {
  WavAudio audio;
  audio.sample_rate = DoubleTalkTable::kRate;
  audio.channels = 1;
  audio.samples = samples;
  return WriteWavFile(path, audio);
}

class TwoApplicationsAtTheDefaultsTableTest : public ::testing::TestWithParam<int> {};

TEST_P(TwoApplicationsAtTheDefaultsTableTest, EverySideOfEveryDoubleTalkAndTurnArrivesAtItsLevel) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  constexpr int kRate = DoubleTalkTable::kRate;
  std::map<int, std::vector<int16_t>> tones;
  for (int hz : {300, 500, 600, 1000, 1500, 2000, 3000}) {
    tones[hz] = Sox(kRate, {"synth", "5", "sine", std::to_string(hz), "gain", "-17"});
    ASSERT_GE(tones[hz].size(), 5u * kRate) << "sox failed";
  }
  std::vector<int16_t> alice_speech = EspeakSpeech(
      kRate, "The quick brown fox jumps over the lazy dog. How vexingly quick daft zebras jump.");
  std::vector<int16_t> bob_speech = EspeakSpeech(
      kRate, "Pack my box with five dozen liquor jugs, then sing a song of sixpence.", "en+f3");
  ASSERT_FALSE(alice_speech.empty() || bob_speech.empty()) << "espeak-ng or sox failed";
  for (std::vector<int16_t>* speech : {&alice_speech, &bob_speech}) {
    const double gain = pow(10, (-20 - RmsDbfs(speech->data(), speech->size())) / 20);
    for (int16_t& sample : *speech)
      sample = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, sample * gain)));
  }

  DoubleTalkTable table;
  const bool first = GetParam() == 0;
  if (first) {
    table.Add("alice speaking alone", alice_speech, {});
    table.Add("bob speaking alone", {}, bob_speech);
    table.Add("alice alone", Bursts(tones[600], 300, 600, 0, 3), {});
    table.Add("bob alone", {}, Bursts(tones[1000], 300, 600, 0, 3));
    table.Add("speech against speech", alice_speech, bob_speech);
  }
  const int pairs[][2] = {{300, 500}, {600, 1000}, {1000, 1500}, {2000, 3000}};
  for (const auto& pair : pairs) {
    if ((pair[0] < 1000) != first) continue;
    for (int on_ms : {150, 300, 600}) {
      const int cycles = on_ms == 600 ? 2 : 3;
      for (bool in_phase : {true, false}) {
        table.Add(std::to_string(pair[0]) + "/" + std::to_string(pair[1]) + " Hz, " +
                      std::to_string(on_ms) + " ms " + (in_phase ? "in phase" : "out of phase"),
                  Bursts(tones[pair[0]], on_ms, 2 * on_ms, 0, cycles),
                  Bursts(tones[pair[1]], on_ms, 2 * on_ms, in_phase ? 0 : on_ms, cycles));
      }
    }
  }
  for (int gap_ms : {100, 200, 400}) {
    if (first) break;
    const int period_ms = 2 * (300 + gap_ms);
    table.Add("turns " + std::to_string(gap_ms) + " ms apart",
              Bursts(tones[600], 300, period_ms, 0, 3),
              Bursts(tones[1000], 300, period_ms, 300 + gap_ms, 3));
  }

  ScopedTempDir material("kiv_call_material_");
  const std::string alice_wav = material.File("alice.wav");
  const std::string bob_wav = material.File("bob.wav");
  ASSERT_TRUE(WriteMono(alice_wav, table.alice()) && WriteMono(bob_wav, table.bob()));
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.server_accepts_red = false;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ASSERT_TRUE(call.PushAndRecord(alice_wav, bob_wav)) << call.error();
  for (TwoApplicationCall::Name listener : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
    const char* who = listener == TwoApplicationCall::kAlice ? "alice hears bob" : "bob hears alice";
    const Json::Value heard = call.Figures(listener);
    ASSERT_TRUE(heard.isObject()) << call.error();
    for (const DoubleTalkTable::Case& c : table.cases()) {
      // What the listener's own side says alone, the other does not.
      const std::string own = listener == TwoApplicationCall::kAlice ? "alice " : "bob ";
      if (c.name.compare(0, own.size(), own) == 0) continue;
      int judged = 0, arrived = 0;
      for (const Json::Value& burst : heard["bursts"]) {
        const double start_s = burst[0].asDouble();
        // Onsets are 10 ms block starts; the cases start within a block.
        if (start_s < c.from_s - 0.01 || start_s >= c.to_s - 0.01) continue;
        judged += burst[1].asInt();
        arrived += burst[2].asInt();
      }
      const double share = judged ? static_cast<double>(arrived) / judged : 0;
      printf("%s, %s: %d of %d judged blocks arrived (%.1f %%)\n", who, c.name.c_str(), arrived,
             judged, 100 * share);
      EXPECT_GT(judged, 0) << who << ", " << c.name;
      // A figure of a call at production speed: under ThreadSanitizer, the
      // capture pumps handing over 481-552 blocks a 5 s period, the cases at
      // the call's start arrived at 54-90 % (speech) and 67-100 % (tones) in
      // two runs, the later ones at 95-100 %.
      if (!kSanitizedBuild) {
        EXPECT_GE(share, 0.95) << who << ", " << c.name;
      }
    }
  }
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
}

std::string TableCallName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "SpeechAloneAndLowPairs" : "HighPairsAndTurns";
}

INSTANTIATE_TEST_SUITE_P(Calls, TwoApplicationsAtTheDefaultsTableTest, ::testing::Values(0, 1),
                         TableCallName);

INSTANTIATE_TEST_SUITE_P(Processing, TwoApplicationsAtTheDefaultsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "On" : "Off");
                         });

std::string ModeName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 1 ? "ThroughCoturn" : "HostCandidates";
}

INSTANTIATE_TEST_SUITE_P(ConnectModes, TwoApplicationsAcrossNamespacesTest,
                         ::testing::Values(1, 2), ModeName);

}  // namespace
}  // namespace kiv_test
