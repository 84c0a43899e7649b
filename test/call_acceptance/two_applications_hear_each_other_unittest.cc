// Two applications of the engine library (one production core service each)
// in one room behind the loopback room server and the forwarding media-server
// stand-in: alice pushes espeak-ng speech, bob a 1 kHz tone, both at
// 48 kHz through the SDK's external audio source; each records what its
// observer hears of the other. The figures come from call_audio_figures.py
// after cross-correlation alignment: mouth-to-ear delay (push call to
// observer), level, frequency, envelope correlation and gaps. The lossy runs
// put each publish call through impairment relays (loss once the call
// carries audio, 50 +- 50 ms delay both ways) inside the stand-in, as the
// aiortc anchor's peers do; the stand-in's capture of what it carries in the
// clear shows NACK and RED at work (tshark). The echo run has bob send back
// what he hears and measures what returns to alice.
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/repair_on_the_wire.h"
#include "test/participation/participant_process.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/output_drain.h"
#include "test/support/poll_until.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"

namespace {

using kiv_test::ChildProcess;
using kiv_test::OutputDrain;
using kiv_test::ParticipantProcess;
using kiv_test::PollUntil;
using kiv_test::RoomServerProcess;

// Every wait only bounds a hang: a loaded machine may need most of it.
constexpr int kStepMs = 60000;
// What the applications' offers make of the published audio: Opus at 16 kHz
// under payload type 96, 20 ms a packet.
constexpr int kOpusPayloadType = 96;
constexpr int kPacketSamples = 320;
// How long the calls carry audio before the material starts.
constexpr int kSettleMs = 5000;
// The lossy link's 50 +- 50 ms delay reorders 20 ms packets by 5 at most.
constexpr int kJitterPackets = 5;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using kiv_test::FileSize;

// The wall seconds and the second field of an event "<prefix><t>:<n>".
struct TimedEvent {
  double seconds = 0;
  long value = 0;
};
TimedEvent ParseTimed(const std::string& event, const std::string& prefix) {
  TimedEvent parsed;
  if (event.size() <= prefix.size()) return parsed;
  const std::string rest = event.substr(prefix.size());
  parsed.seconds = atof(rest.c_str());
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) parsed.value = atol(rest.c_str() + colon + 1);
  return parsed;
}

struct Side {
  std::string name;
  std::unique_ptr<ParticipantProcess> app;
  std::string push_raw;   // 48 kHz what it pushes
  std::string sent_wav;   // the same as a WAV file
  std::string heard_raw;  // what it hears of the other
  TimedEvent pushed;
  TimedEvent heard_start;  // the rate; the seconds its timeline's origin once stopped
};

// The parameter is the publish calls' loss in percent.
class TwoApplicationsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The material of the anchor: speech and a 1 kHz tone, 48 kHz mono.
    std::string made;
    ASSERT_TRUE(kiv_test::MakeCallMaterial(dir_, &speech_wav_, &tone_wav_, &made)) << made;
  }

  // The raw 16-bit copy of `wav` at `rate`.
  std::string Raw(const std::string& wav, int rate, const std::string& name) {
    const std::string out = dir_.File(name);
    kiv_test::RunCommand("sox -V1 " + Quoted(wav) + " -r " + std::to_string(rate) +
                         " -t raw -e signed -b 16 -c 1 " + Quoted(out));
    return out;
  }

  std::string Wav(const std::string& raw, int rate, const std::string& name) {
    const std::string out = dir_.File(name);
    kiv_test::RunCommand("sox -V1 -t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 1 " +
                         Quoted(raw) + " " + Quoted(out));
    return out;
  }

  // The figures of what `listener` heard of `speaker`, measured as the
  // benchmark measures ours and the anchor's.
  Json::Value Figures(const Side& speaker, const Side& listener, bool tone) {
    const std::string heard =
        Wav(listener.heard_raw, listener.heard_start.value, listener.name + ".heard.wav");
    std::string error;
    Json::Value figures = kiv_test::AudioFigures(speaker.sent_wav, speaker.pushed.seconds, heard,
                                                 listener.heard_start.seconds, tone ? 1000 : 0,
                                                 dir_, &error);
    EXPECT_TRUE(figures.isObject()) << error;
    return figures;
  }

  // A failed run leaves its material, recordings, logs and capture behind,
  // with what the stand-in and the applications printed.
  void TearDown() override {
    if (!HasFailure()) return;
    if (standin_) dir_.Write("standin_output.log", standin_->Text());
    for (const Side* side : {&alice_, &bob_}) {
      if (side->app) dir_.Write(side->name + "_output.log", side->app->Text());
    }
    dir_.Keep();
    printf("the run's files are kept in %s\n", dir_.path().c_str());
  }

  // The stand-in (the publish calls through lossy relays when `loss_percent`
  // is above 0), the room server and both applications, joined, publishing
  // and hearing each other end to end; bob's external source is `bob_source`.
  void Connect(int loss_percent, const std::string& bob_source,
               const std::map<std::string, std::string>& local_configuration) {
    // At a raised priority, as across namespaces: it forwards in real time.
    std::vector<std::string> standin_command = {"nice", "-n", "-10", "/usr/bin/python3",
                                                kiv_test::FixturePath("forwarding_standin.py"),
                                                "--listen", "127.0.0.1:0"};
    if (loss_percent > 0) {
      standin_command.insert(standin_command.end(),
                             {"--publish-loss", std::to_string(loss_percent / 100.0),
                              "--publish-delay-ms", "50", "--publish-jitter-ms", "50", "--seed", "7"});
    }
    capture_ = dir_.File("standin.pcap");
    standin_command.insert(standin_command.end(),
                           {"--pcap", capture_, "--log-file", dir_.File("standin.log")});
    auto standin = std::make_unique<ChildProcess>(standin_command, true);
    std::string port;
    ASSERT_TRUE(standin->WaitForLine("ready ", &port, kStepMs));
    // Read from here on: a stand-in blocked on a full pipe stops every call.
    standin_ = std::make_unique<OutputDrain>(std::move(standin));
    room_ = std::make_unique<RoomServerProcess>(
        std::vector<std::string>{"--hold", "1", "--standin", "127.0.0.1:" + port, "--standin-forwards"});
    ASSERT_TRUE(room_->started());

    for (Side* side : {&alice_, &bob_}) {
      ParticipantProcess::Options options;
      options.log_path = dir_.File(side->name + ".logs");
      options.local_configuration = local_configuration;
      mkdir(options.log_path.c_str(), 0700);
      side->app = std::make_unique<ParticipantProcess>(options);
      ASSERT_TRUE(side->app->ready()) << side->name;
      // Host candidates on the loopback (connect mode 2), audio only.
      ASSERT_TRUE(side->app->SetJoinProfile(2, 1, 0, true));
      ASSERT_EQ(0, side->app->Call(side == &bob_ ? bob_source : "source 48000 1"));
      ASSERT_TRUE(side->app->Join("acceptance", side->name, room_->base_url()));
    }
    for (Side* side : {&alice_, &bob_}) {
      ASSERT_TRUE(side->app->WaitForEvent("join:0", kStepMs)) << side->name;
      ASSERT_TRUE(side->app->WaitForEvent("publish:0:1", kStepMs)) << side->name;
    }
    ASSERT_TRUE(alice_.app->WaitForEvent("online:bob", kStepMs));
    ASSERT_TRUE(bob_.app->WaitForEvent("online:alice", kStepMs));
    // The publish call and the subscription of each are connected.
    for (Side* side : {&alice_, &bob_}) {
      ASSERT_TRUE(PollUntil(
          [&] { return Count(kiv_test::TextBelow(side->app->log_path()), "OnIceConnectionChange 2") >= 2; },
          kStepMs))
          << side->name;
    }

    // ... and end to end through the stand-in, whose relays drop packets
    // from then on (aiortc's DTLS can stall for good on a lost last flight).
    ASSERT_TRUE(
        standin_->lines().WaitForPrefix("forwarding ", 2, std::chrono::milliseconds(kStepMs)))
        << standin_->Text();
  }

  kiv_test::ScopedTempDir dir_;
  std::string speech_wav_;
  std::string tone_wav_;
  std::string capture_;  // the stand-in's --pcap
  std::unique_ptr<OutputDrain> standin_;
  std::unique_ptr<RoomServerProcess> room_;
  Side alice_{"alice"};
  Side bob_{"bob"};
};

TEST_P(TwoApplicationsTest, HearEachOtherThroughTheForwardingStandIn) {
  const int loss_percent = GetParam();
  Side& alice = alice_;
  Side& bob = bob_;
  alice.push_raw = Raw(speech_wav_, 48000, "alice.push.raw");
  alice.sent_wav = speech_wav_;
  bob.push_raw = Raw(tone_wav_, 48000, "bob.push.raw");
  bob.sent_wav = tone_wav_;
  ASSERT_NO_FATAL_FAILURE(
      Connect(loss_percent, "source 48000 1", kiv_test::MeasuredAudioConfiguration()));
  // The material starts once the calls have carried audio (the sources'
  // silence) for a while: a jitter buffer first learns its link, raising its
  // delay by stretching what it plays (over the lossy link from some 100 to
  // 200 ms in the first seconds), and the figures are of a call past that.
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  for (Side* side : {&alice, &bob}) {
    side->heard_raw = dir_.File(side->name + ".heard.raw");
    ASSERT_EQ(0, side->app->Call("record " + side->heard_raw));
  }
  for (Side* side : {&alice, &bob}) ASSERT_EQ(0, side->app->Call("push " + side->push_raw));
  for (Side* side : {&alice, &bob}) {
    side->pushed = ParseTimed(side->app->WaitForEventPrefix("pushed:", 1, kStepMs), "pushed:");
    ASSERT_EQ(kiv_test::kCallMaterialSeconds * 100, side->pushed.value) << side->name;
    EXPECT_EQ("", side->app->WaitForEventPrefix("push-refused:", 1, 0)) << side->name;
    side->heard_start =
        ParseTimed(side->app->WaitForEventPrefix("heard-start:", 1, kStepMs), "heard-start:");
    ASSERT_GT(side->heard_start.value, 0) << side->name;
  }
  // A second past the end of the material reaches each recording.
  for (Side* side : {&alice, &bob}) {
    const Side& other = side == &alice ? bob : alice;
    const double wanted_s =
        other.pushed.seconds + kiv_test::kCallMaterialSeconds + 1.0 - side->heard_start.seconds;
    ASSERT_TRUE(PollUntil(
        [&] { return FileSize(side->heard_raw) >= wanted_s * side->heard_start.value * 2; },
        kStepMs))
        << side->name;
    ASSERT_GT(side->app->StopRecording(&side->heard_start.seconds), 0);
  }

  const int rate = static_cast<int>(alice.heard_start.value);
  ASSERT_EQ(rate, bob.heard_start.value);
  const Json::Value tone = Figures(bob, alice, true);
  const Json::Value speech = Figures(alice, bob, false);
  printf("%d %% loss: alice hears bob's tone: %s\nbob hears alice's speech: %s\n", loss_percent,
         tone.toStyledString().c_str(), speech.toStyledString().c_str());
  if (loss_percent == 0) {
    EXPECT_NEAR(0.0, tone["level_db"].asDouble(), 2.0);
    EXPECT_NEAR(1000.0, tone["frequency_hz"].asDouble(), 1.0);
    EXPECT_EQ(0, tone["gaps"].asInt());
    EXPECT_GE(tone["tone_present"].asDouble(), 0.95);
    EXPECT_NEAR(0.0, speech["level_db"].asDouble(), 2.0);
    EXPECT_GE(speech["envelope_corr"].asDouble(), 0.9);
    // The speech's "gaps" are printed, not bounded: they fall on the decaying
    // ends of words (a block 10 to 20 dB down in the material, below -40 dB
    // heard), where the noise suppressor and a 10 ms shift of the playout
    // meet; a gap inside the tone is a lost block.
  } else {
    // What NACK, RED and concealment keep of a lossy link (the bounds of 30 %).
    EXPECT_NEAR(1000.0, tone["frequency_hz"].asDouble(), 1.0);
    EXPECT_GE(tone["tone_present"].asDouble(), 0.95);
    // The speech's envelope is a figure of a call at production speed: under
    // ThreadSanitizer, at 10 % loss, NetEq's delay grew to 800 ms and its
    // stretching left an envelope of 0.16-0.45 beside the tone's 0.99.
    if (!kiv_test::kSanitizedBuild) EXPECT_GE(speech["envelope_corr"].asDouble(), 0.8);
    // Both repairs on the wire: receivers ask for what they miss, the stand-in
    // carries the asks to the publishers, which send those packets again; and
    // nearly every packet carries copies of earlier ones. (The stand-in's
    // SRTP drops a second copy of a packet it has, so a resend it shows is
    // one of a packet the link had lost.)
    const kiv_test::RepairOnTheWire repair = kiv_test::ReadRepairOnTheWire(
        capture_, kOpusPayloadType, kPacketSamples, kJitterPackets);
    printf("repair on the wire: %d NACKs from the subscribers, %d forwarded naming %d packets, "
           "%d of them sent again; of %d packets published %d with a redundant block, %d of "
           "them Opus copies\n",
           repair.nacks_from_subscribers, repair.nacks_to_publishers, repair.asked,
           repair.answered, repair.published, repair.with_redundancy, repair.copies_of_the_codec);
    EXPECT_GT(repair.nacks_from_subscribers, 0);
    EXPECT_GT(repair.nacks_to_publishers, 0);
    EXPECT_GT(repair.answered, 0);
    EXPECT_GE(repair.copies_of_the_codec, repair.published * 9 / 10);
  }
  // A tone's alignment is ambiguous by its period: only the speech's delay is bounded.
  EXPECT_GT(speech["delay_ms"].asDouble(), 0.0);

  for (Side* side : {&alice, &bob}) {
    EXPECT_TRUE(side->app->Leave());
    EXPECT_TRUE(side->app->WaitForEvent("leave:0", kStepMs)) << side->name;
    EXPECT_TRUE(side->app->Release());
    EXPECT_EQ(0, side->app->ServiceExitStatus()) << side->name;
    EXPECT_EQ(std::vector<std::string>{}, side->app->ServiceLeftovers()) << side->name;
  }
}

// The echo run: bob sends back whatever he hears (a loudspeaker into a
// microphone with nothing between), alice speaks and hears her speech come
// back through both calls. Bob's pushed loop is his capture, cleaned with the
// call's default switches; what that takes off the echo shows at alice as the
// echo return loss enhancement: her speech's level against the echo's, after
// aligning by cross-correlation.
using EchoLoopTest = TwoApplicationsTest;

TEST_P(EchoLoopTest, TheCancellerTakesTheEchoOffWhatReturns) {
  alice_.push_raw = Raw(speech_wav_, 48000, "alice.push.raw");
  alice_.sent_wav = speech_wav_;
  // Bob's source takes what he hears as it comes: mono at the observer's rate.
  // The call's default switches on both sides.
  ASSERT_NO_FATAL_FAILURE(Connect(0, "source 16000 1", {}));
  alice_.heard_raw = dir_.File("alice.heard.raw");
  ASSERT_EQ(0, alice_.app->Call("record " + alice_.heard_raw));
  ASSERT_EQ(0, bob_.app->Call("loop"));
  ASSERT_EQ(0, alice_.app->Call("push " + alice_.push_raw));
  alice_.pushed = ParseTimed(alice_.app->WaitForEventPrefix("pushed:", 1, kStepMs), "pushed:");
  ASSERT_EQ(kiv_test::kCallMaterialSeconds * 100, alice_.pushed.value);
  alice_.heard_start =
      ParseTimed(alice_.app->WaitForEventPrefix("heard-start:", 1, kStepMs), "heard-start:");
  ASSERT_EQ(16000, alice_.heard_start.value);
  // The material, its way there and back (some two seconds) and a second more.
  const double wanted_s =
      alice_.pushed.seconds + kiv_test::kCallMaterialSeconds + 3.0 - alice_.heard_start.seconds;
  ASSERT_TRUE(PollUntil(
      [&] { return FileSize(alice_.heard_raw) >= wanted_s * alice_.heard_start.value * 2; },
      kStepMs));
  ASSERT_GT(alice_.app->StopRecording(&alice_.heard_start.seconds), 0);

  const Json::Value echo = Figures(alice_, alice_, false);
  const double erle_db = -echo["level_db"].asDouble();
  printf("alice hears her echo: %s\nERLE %.1f dB\n", echo.toStyledString().c_str(), erle_db);
  // Sixteen runs (six cores, beside busy loops, two cores) gave 9.4-12.7 dB
  // (round trip 322-347 ms), the gain control's digital gain on the residual
  // included (its own switch off: 20-24 dB); the loop left uncleaned returned
  // whole (0.7 dB).
  EXPECT_GE(erle_db, 6.0);

  for (Side* side : {&alice_, &bob_}) {
    EXPECT_TRUE(side->app->Leave());
    EXPECT_TRUE(side->app->WaitForEvent("leave:0", kStepMs)) << side->name;
    EXPECT_TRUE(side->app->Release());
    EXPECT_EQ(0, side->app->ServiceExitStatus()) << side->name;
    EXPECT_EQ(std::vector<std::string>{}, side->app->ServiceLeftovers()) << side->name;
  }
  // Every block bob heard fitted his source.
  EXPECT_EQ("", bob_.app->WaitForEventPrefix("loop-skipped:", 1, 0));
}

INSTANTIATE_TEST_SUITE_P(CleanLink, EchoLoopTest, ::testing::Values(0));

std::string LossName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? std::string("Clean") : "Loss" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(PublishLoss, TwoApplicationsTest, ::testing::Values(0, 10, 20, 30),
                         LossName);

}  // namespace
